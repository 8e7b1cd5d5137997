// A terminal module that commits a fault once the game has drawn its first screen on it, for
// the program to load in place of its own: whatever the fault (an exception of any kind, a
// sanitizer's report inside the module), the terminal must be given back. KORVANE_TEST_FAULT
// names the fault.
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "terminal/TerminalHost.h"
#include "terminal/TerminalModuleEntry.h"

namespace {

using namespace korvane;

[[noreturn]] void commit(const std::string& fault) {
    if (fault == "bad_alloc") throw std::bad_alloc();
    if (fault == "length_error") throw std::length_error("cannot create std::vector larger than max_size()");
    if (fault == "runtime_error") throw std::runtime_error("odd \x1b]0;owned\x07 bytes");
    if (fault == "unknown") throw 42;
    volatile int big = INT_MAX;
    int* small = new int[4];
    volatile int past = 4;
    int result = 0;
    if (fault == "heap") {
        result = small[past];  // AddressSanitizer: heap-buffer-overflow
    } else {
        result = big + past;  // UndefinedBehaviorSanitizer: signed integer overflow
    }
    delete[] small;
    throw std::runtime_error("the fault did not stop the program: " + std::to_string(result));
}

class FaultyHost final : public Host {
  public:
    explicit FaultyHost(std::unique_ptr<Host> host) : host_(std::move(host)) {}
    Ticks now() override { return host_->now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { host_->pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks>) override {
        host_->pump(keys, screen);  // the terminal taken and the screen drawn
        const char* fault = std::getenv("KORVANE_TEST_FAULT");
        commit(fault ? fault : "");
    }

  private:
    std::unique_ptr<Host> host_;
};

}  // namespace

extern "C" korvane::Host* korvane_terminal_host() { return new FaultyHost(makeTerminalHost()); }
