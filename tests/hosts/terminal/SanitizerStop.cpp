// Takes the terminal as the game does, then commits the fault named on the command line, so
// that the sanitizers stop the program: the terminal must be given back all the same.
#include <climits>
#include <cstring>

#include "terminal/TerminalSession.h"

int main(int argc, char** argv) {
    korvane::terminal::beginSession(0, 1);
    volatile int big = INT_MAX;
    int* small = new int[4];
    volatile int past = 4;
    int result = 0;
    if (argc > 1 && std::strcmp(argv[argc - 1], "heap") == 0) {
        result = small[past];  // AddressSanitizer: heap-buffer-overflow
    } else {
        result = big + past;  // UndefinedBehaviorSanitizer: signed integer overflow
    }
    delete[] small;
    korvane::terminal::endSession();
    return result == 0 ? 0 : 1;
}
