//# allFunctionsCalledOnLoad
// (The line above asks the browser to compile every function of this script while it streams in,
// off the page's main thread: the runtime calls nearly all of them before the first frame.)
