// libFuzzer target: the key-script parser takes any text, read as a stream in pieces of any
// size, and answers with the same script as from the whole text, kept in a small multiple
// of its size (twice, and a few bytes), or with the same KeyScriptError at a place inside the text; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "Trickle.h"
#include "hosts/headless/KeyScript.h"

namespace {

using korvane::fuzz::require;
using korvane::fuzz::Trickle;

// Everything a walk through the steps shows, as one string.
std::string walk(const korvane::KeyScript& script) {
    std::string out;
    korvane::KeyScript::Cursor at;
    korvane::ScriptStep step;
    while (script.next(at, step)) {
        out += static_cast<char>('0' + static_cast<int>(step.kind));
        switch (step.kind) {
            case korvane::ScriptStep::Kind::Keys:
                require(!step.keys.empty());
                step.keys.each([&](korvane::KeyValue key) {
                    require(!key.empty());
                    out += std::to_string(key.length()) + ":" + std::to_string(key.first()) + ":" +
                           std::to_string(key.scanCode()) + ",";
                });
                break;
            case korvane::ScriptStep::Kind::Click:
                require(step.click.x >= 0 && step.click.x < 640 && step.click.y >= 0 && step.click.y < 400);
                out += std::to_string(step.click.x) + "," + std::to_string(step.click.y);
                break;
            case korvane::ScriptStep::Kind::Wait:
                require(step.seconds >= 0 && step.seconds <= 86400.0 * 365);
                out += std::to_string(step.seconds);
                break;
            case korvane::ScriptStep::Kind::Shot:
                require(!step.file.empty() && step.file.size() <= korvane::MaxFileNameBytes);
                out += std::string(step.file);
                break;
        }
        out += ';';
    }
    require(at.taken == script.stepCount());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    std::string whole, streamed;
    try {
        const korvane::KeyScript script = korvane::parseKeyScript(text);
        whole = walk(script);
        // A step takes at least one character of the text, and the script a few bytes a character.
        require(script.stepCount() <= size);
        require(script.bytesUsed() <= 2 * size + 8);
    } catch (const korvane::KeyScriptError& error) {
        require(error.line >= 1 && error.line <= lines);
        require(error.column >= 1 && error.column <= size + 1);
        whole = "error " + std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.what();
        for (char c : std::string_view(error.what()))
            require(c >= 0x20 && c < 0x7F);
    }
    Trickle pieces(text, size % 7 + 1);
    std::istream in(&pieces);
    try {
        streamed = walk(korvane::parseKeyScript(in));
    } catch (const korvane::KeyScriptError& error) {
        streamed = "error " + std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.what();
    }
    require(streamed == whole);
    return 0;
}
