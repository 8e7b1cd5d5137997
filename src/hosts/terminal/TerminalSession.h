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
// a SIGCONT, whatever stopped the process.
void checkTaken();

// The read end of the pipe the handlers write signal numbers into.
int signalPipe();
// While set, a SIGTERM, SIGHUP or SIGINT goes through the pipe (the host throws ProgramExit
// from its wait); otherwise the handler gives the terminal back and dies of the signal at once.
void setWaiting(bool waiting);

// Gives the terminal back and stops the process, as Ctrl+Z does; on SIGCONT the terminal is
// taken again and a SIGCONT arrives through the pipe so that the host repaints.
void suspendSelf();

}  // namespace korvane::terminal
