// Raw mode and the signal handlers. Everything the handlers do is async-signal-safe:
// tcsetattr, write of strings prepared in advance, sigaction and raise.
#include "TerminalSession.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/ProgramExit.h"

// Under AddressSanitizer (and the UndefinedBehaviorSanitizer built with it) a fault the
// runtime finds ends the process without a signal; its death callback gives the terminal
// back first.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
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

constexpr std::array<int, 4> terminationSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// The crash signals (SEGV, ABRT, BUS, FPE, ILL) give the terminal back and die of the signal.
constexpr std::array<int, 12> handledSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT,
                                             SIGBUS,  SIGFPE, SIGILL, SIGTSTP, SIGCONT, SIGWINCH};

struct SessionState {
    bool active = false;
    int in = -1, out = -1;
    termios original{};
    termios raw{};
    int pipeRead = -1, pipeWrite = -1;
    volatile sig_atomic_t waiting = 0;
    volatile sig_atomic_t taken = 0;  // the terminal is in raw mode on the alternate screen
    std::array<struct sigaction, 32> previous{};
};

// A signal handler can reach nothing but globals: this is the one the session keeps, and
// only this file sees it.
SessionState state;

// An alternate stack, so that a crash from a stack overflow can still restore the terminal.
alignas(16) std::array<char, 64 * 1024> alternateStack;

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void giveBack() {
    if (!state.taken) return;
    state.taken = 0;
    writeAll(state.out, leaveSequence, sizeof leaveSequence - 1);
    ::tcsetattr(state.in, TCSAFLUSH, &state.original);
}

void takeAgain() {
    if (state.taken) return;
    ::tcsetattr(state.in, TCSAFLUSH, &state.raw);
    writeAll(state.out, enterSequence, sizeof enterSequence - 1);
    state.taken = 1;
}

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// After a stop that no handler saw (SIGSTOP), the shell has set the terminal to its own
// liking: what counts is the terminal's real state, not what this process last did to it.
void takeAgainAfterStop() {
    termios now{};
    if (::tcgetattr(state.in, &now) == 0 && !sameSettings(now, state.raw)) ::tcsetattr(state.in, TCSAFLUSH, &state.raw);
    writeAll(state.out, enterSequence, sizeof enterSequence - 1);
    state.taken = 1;
}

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
    ::raise(signal);  // delivered with the default action once the handler returns
}

extern "C" void onSignal(int signal) {
    const int savedErrno = errno;
    switch (signal) {
        case SIGTSTP: {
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
            ::sigaction(SIGTSTP, &ours, nullptr);
            takeAgain();
            break;
        }
        case SIGCONT:
            takeAgainAfterStop();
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

}  // namespace

#ifdef KORVANE_SANITIZED
// GCC's UndefinedBehaviorSanitizer is a runtime of its own that never calls the callback
// above: let it abort instead, which the SIGABRT handler turns into giving the terminal back.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }
#endif

namespace {

void installHandlers() {
#ifdef KORVANE_SANITIZED
    __sanitizer_set_death_callback(onSanitizerDeath);
#endif
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    for (const int signal : handledSignals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // The termination signals must not interrupt one another's restoring.
        for (const int other : terminationSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART | SA_ONSTACK;
        ::sigaction(signal, &action, &state.previous[static_cast<std::size_t>(signal)]);
    }
}

void removeHandlers() {
    for (const int signal : handledSignals)
        ::sigaction(signal, &state.previous[static_cast<std::size_t>(signal)], nullptr);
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
    state.raw = state.original;
    // Every key reaches the program as typed; Ctrl+C and Ctrl+Z are keys, not signals.
    state.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    state.raw.c_cflag |= CS8;
    // Reads never block: the host waits in poll().
    state.raw.c_cc[VMIN] = 0;
    state.raw.c_cc[VTIME] = 0;
    state.waiting = 0;
    state.active = true;
    installHandlers();
    takeAgain();
}

void endSession() {
    if (!state.active) return;
    giveBack();
    removeHandlers();
    ::close(state.pipeRead);
    ::close(state.pipeWrite);
    state.pipeRead = state.pipeWrite = -1;
    state.active = false;
}

int signalPipe() { return state.pipeRead; }

void checkTaken() {
    if (state.active) takeAgainAfterStop();
}

void setWaiting(bool waiting) { state.waiting = waiting ? 1 : 0; }

void suspendSelf() { ::raise(SIGTSTP); }

}  // namespace korvane::terminal
