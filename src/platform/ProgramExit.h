// Ending the run is a transfer of control: whoever ends it throws ProgramExit, and main()
// catches it after every host object has been unwound and restored.
#pragma once

#include <string>

namespace korvane {

struct ProgramExit {
    int status;
};

// A failure at the host edge (a file that cannot be written, a display that went away):
// main() prints the message as one line on stderr and exits with status 1.
struct HostError {
    std::string message;
};

}  // namespace korvane
