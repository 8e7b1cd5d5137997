/*
 * Builds a PC on a headless host that is fed by a parsed key script, and runs the program there
 * until it yields its exit status.
 */
#include "HeadlessRun.h"

#include "game/Game.h"

namespace korvane::testing {

ScriptedPc::ScriptedPc(std::string_view script, double clockSeconds)
    : host(std::make_unique<HeadlessHost>(parseKeyScript(script), clockSeconds)), pc(std::make_unique<Pc>(*host)) {}

std::unique_ptr<ProgramRun> runProgram(std::string_view script, double clockSeconds) {
    auto run = std::unique_ptr<ProgramRun>(new ProgramRun{ScriptedPc(script, clockSeconds)});
    run->status = runToExit(*run->machine.pc);
    return run;
}

}  // namespace korvane::testing
