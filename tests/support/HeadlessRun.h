// The real headless host driven by key-script text: a PC to call routines on, and whole runs
// of the program as `korvane --display headless --keys` makes them.
#pragma once

#include <memory>
#include <string_view>

#include "ScreenText.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/Pc.h"

namespace korvane::testing {

// A PC whose keys come from a script on the headless host. Running out of keys ends the run
// as ProgramExit{3}.
struct ScriptedPc {
    explicit ScriptedPc(std::string_view script = {}, double clockSeconds = 12 * 3600.0);
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Pc> pc;
    Screen& screen() { return pc->screen; }
    Keyboard& keyboard() { return pc->keyboard; }
};

// The whole program on a script: its exit status, and the PC as the run left it.
struct ProgramRun {
    ScriptedPc machine;
    int status = -1;
    Screen& screen() { return machine.screen(); }
};
std::unique_ptr<ProgramRun> runProgram(std::string_view script, double clockSeconds = 12 * 3600.0);

}  // namespace korvane::testing
