// The key script of a headless run: what a person types, when, and when to take a picture.
//
//   # a comment to the end of the line
//   "text"          each character typed on its own (\" and \\ inside the quotes)
//   Enter Esc Up    named keys (Backspace Tab Space Down Left Right Home End PgUp PgDn
//                   Ins Del F1..F10 Ctrl+C Ctrl+Break); a single character stands for itself
//   { Enter Esc }   keys typed at once
//   wait 1.5        virtual seconds pass
//   shot FILE       a screenshot (FILE may be quoted)
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyValue.h"

namespace korvane {

struct ScriptStep {
    enum class Kind { Keys, Wait, Shot };
    Kind kind = Kind::Keys;
    // Keys: one key, or the keys of a group, typed at one idle point. Stored as a span of
    // KeyScript::keys so that steps stay small.
    std::size_t firstKey = 0;
    std::size_t keyCount = 0;
    double seconds = 0;  // Wait
    std::string file;    // Shot
};

struct KeyScriptError : std::runtime_error {
    KeyScriptError(int atLine, int atColumn, const std::string& what)
        : std::runtime_error(what), line(atLine), column(atColumn) {}
    int line;
    int column;
};

struct KeyScript {
    std::vector<ScriptStep> steps;
    std::vector<KeyValue> keys;
};

// Throws KeyScriptError naming the 1-based line and column where the bad token starts.
KeyScript parseKeyScript(std::string_view text);

}  // namespace korvane
