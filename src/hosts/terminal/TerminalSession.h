// Owns the terminal while the game runs: raw mode, the alternate screen, and the signal
// handlers that give the terminal back whatever ends the program. A signal handler can only
// reach state of the process itself, which is why this one object lives behind free
// functions; there is one controlling terminal per process.
#pragma once

namespace korvane::terminal {

// Takes the terminal on descriptors in and out: saves its settings, switches to raw mode and
// the alternate screen, installs the handlers. Throws HostError when it is not a terminal.
void beginSession(int in, int out);
// Gives everything back; safe to call more than once.
void endSession();

// Sets raw mode again where the terminal is not in it, and starts the screen afresh: after
// a SIGCONT, whatever stopped the process. A process that runs on in the background leaves
// the terminal to the shell until it is brought to the foreground.
void checkTaken();
// The terminal is the game's now (raw, on the alternate screen): only then is it drawn on.
bool held();

// The read end of the pipe the handlers write signal numbers into.
int signalPipe();
// While set, a SIGTERM, SIGHUP, SIGINT or SIGQUIT goes through the pipe (the host throws
// ProgramExit from its wait); otherwise the handler gives the terminal back and dies of the
// signal at once.
void setWaiting(bool waiting);

// There is a shell to return to: the game runs as a job of a shell with job control. Where
// there is none (a tmux pane's command, xterm -e, ssh -t) a stop would leave the terminal to
// nobody, so Ctrl+Z and SIGTSTP do nothing.
bool canSuspend();
// Gives the terminal back and stops the process, as Ctrl+Z does; on SIGCONT the terminal is
// taken again and a SIGCONT arrives through the pipe so that the host repaints. Does nothing
// where the game cannot be suspended.
void suspendSelf();

// While set, the terminal's own Ctrl+C, Ctrl+\ and Ctrl+Z (its interrupt, quit and suspend
// characters) are signals again and end or suspend the game; other keys wait unread. For the
// times the game shows no screen and reads no key.
void setSignalKeys(bool on);
// Those keys reach the game as signals: the terminal is the process's controlling terminal.
bool signalKeysWork();

}  // namespace korvane::terminal
