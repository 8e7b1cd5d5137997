// Test support: the real platform on the headless host, driven by key-script text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hosts/headless/HeadlessHost.h"
#include "platform/Pc.h"

namespace korvane::testing {

// A PC whose keys come from a script: tests call the platform or game routines on it
// directly. Running out of keys ends the run as ProgramExit{3}.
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

// The text of a row as the screen remembers it (graphics modes too), blanks included.
std::string rowText(const Screen& screen, int row);
// The same without its trailing blanks.
std::string row(const Screen& screen, int row);
// The text without its trailing blanks.
std::string trimmed(std::string text);

// Compares the screen's picture with a golden indexed PNG by palette indices. On a mismatch
// the picture is written beside it as NAME.actual.png; with KORVANE_UPDATE_GOLDEN=1 in the
// environment the golden file is rewritten instead. Returns an empty string when equal,
// else a description of the first differences.
std::string compareWithGolden(const Screen& screen, const std::string& goldenPath);

}  // namespace korvane::testing
