// Raw mode and the signal handlers. Everything the handlers do is async-signal-safe:
// tcsetattr, write of strings prepared in advance, poll, fcntl, sigaction and raise. The
// handlers block one another, and the program blocks them while it takes or gives back the
// terminal, so that the terminal is never left half given back.
#include "TerminalSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ProgramExit.h"

// Under AddressSanitizer a fault the runtime finds ends the process without a signal; its
// death callback gives the terminal back first. (UndefinedBehaviorSanitizer is made to
// abort instead, by the program's own options: a runtime reads them from the program.)
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_SANITIZED 1
#endif
#endif
#ifdef KORVANE_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace korvane::terminal {
namespace {

// Alternate screen, no auto-wrap (a write to the last cell must not scroll), a blinking
// underline cursor as the adapters had, hidden until a screen shows it, and mouse presses
// reported in xterm's SGR form.
constexpr char enterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[3 q\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[0m\x1b[2J";
// Ends a synchronized update that may be half sent, turns mouse reports off, resets colours
// and cursor, leaves the alternate screen.
constexpr char leaveSequence[] = "\x1b[?2026l\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";

// A terminal that stops reading (a frozen emulator, a stalled line) must not keep a signal
// from ending the game: the sequences are given this long, then dropped.
constexpr int SequenceTimeoutMs = 400;

// Signals that end the game through the pipe while it waits, else at once.
constexpr std::array<int, 4> pipedSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Faults of the running code: the handler gives the terminal back and dies of the signal.
// They are never blocked, so that a fault inside a handler still ends the process.
constexpr std::array<int, 7> faultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
// Every other signal whose default is to end the process ends it the same way.
constexpr std::array otherDeaths{
    SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

struct SessionState {
    bool active = false;
    int in = -1, out = -1;
    termios original{};
    termios raw{};
    termios rawWithSignals{};  // raw, but the interrupt, quit and suspend characters are signals
    int pipeRead = -1, pipeWrite = -1;
    bool jobControl = false;
    bool controlling = false;
    volatile sig_atomic_t waiting = 0;
    volatile sig_atomic_t signalKeys = 0;
    volatile sig_atomic_t taken = 0;  // the terminal is in raw mode on the alternate screen
    sigset_t asynchronous{};          // every handled signal but the faults
    std::array<struct sigaction, NSIG> previous{};
    std::array<bool, NSIG> installed{};
};

// A signal handler can reach nothing but globals: this is the one the session keeps, and
// only this file sees it.
SessionState state;

// An alternate stack, so that a crash from a stack overflow can still restore the terminal.
alignas(16) std::array<char, 64 * 1024> alternateStack;

long millisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Writes what the terminal takes within SequenceTimeoutMs, without ever blocking: the
// descriptor is made non-blocking for the write and given back as it was.
void writeWithin(int fd, const char* data, std::size_t size) {
    const int flags = ::fcntl(fd, F_GETFL);
    const bool madeNonBlocking = flags >= 0 && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long left = SequenceTimeoutMs - millisecondsSince(start);
            if (left <= 0) break;
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, static_cast<int>(left));
            continue;
        }
        break;
    }
    if (madeNonBlocking) ::fcntl(fd, F_SETFL, flags);
}

// The terminal's settings are the foreground job's: a game stopped and run on in the
// background leaves them to the shell.
// A terminal that is not the controlling one has no jobs: the game always has it.
bool inForeground() { return !state.controlling || ::tcgetpgrp(state.in) == ::getpgrp(); }

// SIGTTOU is held while the settings change, so that a game the shell has just sent to the
// background is not stopped halfway.
void setSettings(const termios& settings) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    ::tcsetattr(state.in, TCSANOW, &settings);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

const termios& ourSettings() { return state.signalKeys ? state.rawWithSignals : state.raw; }

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// TCSANOW after a flush of the input, not TCSAFLUSH: that one waits until the terminal has
// taken every byte, which a terminal that stopped reading never does.
void giveBack() {
    if (!state.taken) return;
    state.taken = 0;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    writeWithin(state.out, leaveSequence, sizeof leaveSequence - 1);
    if (inForeground()) {
        ::tcflush(state.in, TCIFLUSH);
        ::tcsetattr(state.in, TCSANOW, &state.original);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// After a stop, what counts is the terminal's real state, not what this process last did to
// it: the shell may have set it to its own liking (after a SIGSTOP that no handler saw).
void takeAgain() {
    if (!inForeground()) {
        // Run on in the background (bg, or kill -CONT while the shell has the terminal): the
        // screen goes back to the shell until fg sends another SIGCONT.
        giveBack();
        return;
    }
    termios now{};
    if (::tcgetattr(state.in, &now) != 0 || !sameSettings(now, ourSettings())) setSettings(ourSettings());
    writeWithin(state.out, enterSequence, sizeof enterSequence - 1);
    state.taken = 1;
}

// The handlers run with every other asynchronous signal blocked; the program blocks them too
// while it changes the terminal.
class HandlersHeld {
  public:
    HandlersHeld() { ::sigprocmask(SIG_BLOCK, &state.asynchronous, &old_); }
    ~HandlersHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    HandlersHeld(const HandlersHeld&) = delete;
    HandlersHeld& operator=(const HandlersHeld&) = delete;

  private:
    sigset_t old_{};
};

void notify(int signal) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(state.pipeWrite, &byte, 1);
}

void dieOf(int signal) {
    giveBack();
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // delivered here, with the default action
}

void stopHere() {
    giveBack();
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &defaultAction, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // stops here until SIGCONT
    ::sigprocmask(SIG_BLOCK, &unblock, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    // Going on again, or never stopped (a group whose shell has gone, where the system drops
    // the stop): the terminal is taken again and the host repaints.
    takeAgain();
    notify(SIGCONT);
}

extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    switch (signal) {
        case SIGTSTP:
            // With no shell to return to, the kernel itself drops a stop (an orphaned
            // process group): the terminal stays the game's.
            if (state.jobControl) stopHere();
            break;
        case SIGCONT:
            takeAgain();
            notify(SIGCONT);
            break;
        case SIGWINCH:
            notify(SIGWINCH);
            break;
        case SIGTERM:
        case SIGHUP:
        case SIGINT:
        case SIGQUIT:
            if (state.waiting) {
                notify(signal);
            } else {
                dieOf(signal);
            }
            break;
        default:
            dieOf(signal);
            break;
    }
    errno = savedErrno;
}

#ifdef KORVANE_SANITIZED
extern "C" void onSanitizerDeath() { giveBack(); }
#endif

template <typename Each>
void eachHandledSignal(Each each) {
    for (const int signal : pipedSignals)
        each(signal);
    for (const int signal : {SIGTSTP, SIGCONT, SIGWINCH})
        each(signal);
    for (const int signal : faultSignals)
        each(signal);
    for (const int signal : otherDeaths)
        each(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        each(signal);
}

bool isFault(int signal) {
    for (const int fault : faultSignals)
        if (fault == signal) return true;
    return false;
}

void installHandlers() {
#ifdef KORVANE_SANITIZED
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    sigemptyset(&state.asynchronous);
    eachHandledSignal([](int signal) {
        if (!isFault(signal)) sigaddset(&state.asynchronous, signal);
    });
    eachHandledSignal([](int signal) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        action.sa_mask = state.asynchronous;
        action.sa_flags = SA_RESTART | SA_ONSTACK;
        const auto at = static_cast<std::size_t>(signal);
        state.installed[at] = ::sigaction(signal, &action, &state.previous[at]) == 0;
    });
}

void removeHandlers() {
    eachHandledSignal([](int signal) {
        const auto at = static_cast<std::size_t>(signal);
        if (state.installed[at]) ::sigaction(signal, &state.previous[at], nullptr);
        state.installed[at] = false;
    });
}

}  // namespace

void beginSession(int in, int out) {
    if (state.active) throw HostError{"the terminal is already in use"};
    if (!::isatty(in) || !::isatty(out))
        throw HostError{"the terminal display needs a terminal on standard input and output"};
    if (::tcgetattr(in, &state.original) != 0)
        throw HostError{std::string("cannot read the terminal's settings: ") + std::strerror(errno)};
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        throw HostError{std::string("cannot create a pipe: ") + std::strerror(errno)};
    state.pipeRead = fds[0];
    state.pipeWrite = fds[1];
    state.in = in;
    state.out = out;
    // A job-control shell puts each job in a process group of its own; elsewhere the game
    // shares the group of its session's leader, and no one would take the terminal on a stop.
    state.jobControl = ::getpgrp() != ::getsid(0);
    state.controlling = ::tcgetsid(in) == ::getsid(0);
    state.raw = state.original;
    // Every key reaches the program as typed; Ctrl+C and Ctrl+Z are keys, not signals.
    state.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    state.raw.c_cflag |= CS8;
    // Reads never block: the host waits in poll().
    state.raw.c_cc[VMIN] = 0;
    state.raw.c_cc[VTIME] = 0;
    // The signal characters, with the keys typed meanwhile kept for the game.
    state.rawWithSignals = state.raw;
    state.rawWithSignals.c_lflag |= ISIG | NOFLSH;
    if (!state.jobControl) state.rawWithSignals.c_cc[VSUSP] = _POSIX_VDISABLE;
    state.waiting = 0;
    state.signalKeys = 0;
    state.active = true;
    installHandlers();
    HandlersHeld held;
    ::tcflush(in, TCIFLUSH);  // what was typed before the game began is not for it
    takeAgain();
}

void endSession() {
    if (!state.active) return;
    {
        HandlersHeld held;
        giveBack();
    }
    removeHandlers();
    ::close(state.pipeRead);
    ::close(state.pipeWrite);
    state.pipeRead = state.pipeWrite = -1;
    state.active = false;
}

int signalPipe() { return state.pipeRead; }

void checkTaken() {
    if (!state.active) return;
    HandlersHeld held;
    takeAgain();
}

bool held() { return state.active && state.taken; }

void setWaiting(bool waiting) { state.waiting = waiting ? 1 : 0; }

bool canSuspend() { return state.active && state.jobControl; }

void suspendSelf() {
    if (canSuspend()) ::raise(SIGTSTP);
}

void setSignalKeys(bool on) {
    if (!state.active || state.signalKeys == (on ? 1 : 0)) return;
    HandlersHeld held;
    state.signalKeys = on ? 1 : 0;
    if (state.taken && inForeground()) setSettings(ourSettings());
}

bool signalKeysWork() { return state.active && state.controlling; }

}  // namespace korvane::terminal
