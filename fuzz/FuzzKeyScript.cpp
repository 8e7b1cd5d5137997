// libFuzzer target: the key-script parser takes any text, answers with a script whose steps
// all point inside it, or with a KeyScriptError at a place inside the text; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "hosts/headless/KeyScript.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    try {
        const korvane::KeyScript script = korvane::parseKeyScript(text);
        std::size_t keysInSteps = 0;
        for (const korvane::ScriptStep& step : script.steps) {
            switch (step.kind) {
                case korvane::ScriptStep::Kind::Keys:
                    require(step.keyCount >= 1);
                    require(step.firstKey == keysInSteps);
                    require(step.firstKey + step.keyCount <= script.keys.size());
                    keysInSteps += step.keyCount;
                    break;
                case korvane::ScriptStep::Kind::Wait:
                    require(step.seconds >= 0 && step.seconds <= 86400.0 * 365);
                    break;
                case korvane::ScriptStep::Kind::Shot:
                    require(!step.file.empty());
                    break;
            }
        }
        require(keysInSteps == script.keys.size());
        // A script is never longer than its text: every key or step takes a character.
        require(script.keys.size() <= size && script.steps.size() <= size);
    } catch (const korvane::KeyScriptError& error) {
        require(error.line >= 1 && static_cast<std::size_t>(error.line) <= lines);
        require(error.column >= 1 && static_cast<std::size_t>(error.column) <= size + 1);
    }
    return 0;
}
