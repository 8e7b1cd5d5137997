// The key script of a headless run: what a person types, when, and when to take a picture.
//
//   # a comment to the end of the line
//   "text"          each character typed on its own (\" and \\ inside the quotes)
//   Enter Esc Up    named keys (Backspace Tab Space Down Left Right Home End PgUp PgDn
//                   Ins Del F1..F10 Ctrl+C Ctrl+Break); a single character stands for itself
//   { Enter Esc }   keys typed at once
//   click 105 87    a pointer press at these screen pixels
//   wait 1.5        virtual seconds pass
//   shot FILE       a screenshot (FILE may be quoted)
//
// A script is read as a stream and kept in a few bytes a step, so that a script's memory is a
// small multiple of its size; one longer than MaxScriptBytes is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/ShownBytes.h"
#include "platform/KeyQueue.h"
#include "platform/KeyValue.h"

namespace korvane {

inline constexpr std::size_t MaxScriptBytes = 64u << 20;
// A shot's file name, as the system takes a path.
inline constexpr std::size_t MaxFileNameBytes = 4095;

// Keys as the script keeps them, a byte for most: a character other than NUL is its own
// byte; 0 then a scan code is an extended key, and 0 then 0xFF the NUL character (no
// extended key has that scan code).
class ScriptKeys {
  public:
    ScriptKeys() = default;
    explicit ScriptKeys(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    static void append(std::vector<std::uint8_t>& to, KeyValue key);
    // The key at a byte offset, and the offset moved past it.
    static KeyValue at(std::span<const std::uint8_t> bytes, std::size_t& offset);

    template <typename Take>
    void each(Take take) const {
        for (std::size_t i = 0; i < bytes_.size();)
            take(at(bytes_, i));
    }
    std::size_t count() const;
    bool empty() const { return bytes_.empty(); }

  private:
    std::span<const std::uint8_t> bytes_;
};

// One step as the host takes it, at one idle point or between two.
struct ScriptStep {
    enum class Kind { Keys, Click, Wait, Shot };
    Kind kind = Kind::Keys;
    ScriptKeys keys;        // Keys: one key, or the keys of a group typed at once
    PointerPress click;     // Click
    double seconds = 0;     // Wait
    std::string_view file;  // Shot
};

// A fault at a 1-based line and column of a text the program reads; line 0: the text's as a
// whole, not a place in it.
struct TextError : std::runtime_error {
    TextError(std::uint64_t atLine, std::uint64_t atColumn, const std::string& what)
        : std::runtime_error(what), line(atLine), column(atColumn) {}
    std::uint64_t line;
    std::uint64_t column;
};

struct KeyScriptError : TextError {
    using TextError::TextError;
};

// The keys the script names. A recording writes its keys by the same names, so the table is
// here, whole, for both to read. A namespace of its own keeps argument lookup from bringing
// these into calls of other functions of the same names.
namespace keynames {

struct NamedKey {
    std::string_view name;
    KeyValue key;
};
inline constexpr std::array NamedKeys{
    NamedKey{"Enter", KeyValue::character(key::Enter)},
    NamedKey{"Esc", KeyValue::character(key::Esc)},
    NamedKey{"Backspace", KeyValue::character(key::Backspace)},
    NamedKey{"Tab", KeyValue::character(key::Tab)},
    NamedKey{"Space", KeyValue::character(' ')},
    NamedKey{"Up", KeyValue::extended(scan::Up)},
    NamedKey{"Down", KeyValue::extended(scan::Down)},
    NamedKey{"Left", KeyValue::extended(scan::Left)},
    NamedKey{"Right", KeyValue::extended(scan::Right)},
    NamedKey{"Home", KeyValue::extended(scan::Home)},
    NamedKey{"End", KeyValue::extended(scan::End)},
    NamedKey{"PgUp", KeyValue::extended(scan::PgUp)},
    NamedKey{"PgDn", KeyValue::extended(scan::PgDn)},
    NamedKey{"Ins", KeyValue::extended(scan::Ins)},
    NamedKey{"Del", KeyValue::extended(scan::Del)},
    NamedKey{"Ctrl+C", KeyValue::character(key::CtrlC)},
    NamedKey{"Ctrl+Break", KeyValue::extended(scan::Break)},
    NamedKey{"F1", KeyValue::extended(scan::F1)},
    NamedKey{"F2", KeyValue::extended(scan::F1 + 1)},
    NamedKey{"F3", KeyValue::extended(scan::F1 + 2)},
    NamedKey{"F4", KeyValue::extended(scan::F1 + 3)},
    NamedKey{"F5", KeyValue::extended(scan::F1 + 4)},
    NamedKey{"F6", KeyValue::extended(scan::F1 + 5)},
    NamedKey{"F7", KeyValue::extended(scan::F1 + 6)},
    NamedKey{"F8", KeyValue::extended(scan::F1 + 7)},
    NamedKey{"F9", KeyValue::extended(scan::F1 + 8)},
    NamedKey{"F10", KeyValue::extended(scan::F1 + 9)},
};

// The key of a name ("Enter", "F10"), or nullopt; a single character is no name.
constexpr std::optional<KeyValue> keyNamed(std::string_view name) {
    for (const NamedKey& named : NamedKeys)
        if (named.name == name) return named.key;
    return std::nullopt;
}

// The name of a key, or nullopt for a key without one.
constexpr std::optional<std::string_view> keyName(KeyValue key) {
    for (const NamedKey& named : NamedKeys)
        if (named.key == key) return named.name;
    return std::nullopt;
}

}  // namespace keynames

class KeyScript {
  public:
    // Where a walk through the steps has got to.
    struct Cursor {
        std::size_t record = 0, withinRecord = 0, key = 0, click = 0, wait = 0, name = 0;
        std::size_t taken = 0;  // steps taken
    };
    // The next step, or false at the end of the script.
    bool next(Cursor& at, ScriptStep& step) const;
    // How many steps there are in all.
    std::size_t stepCount() const;
    // The bytes the steps take (their vectors may hold more, never touched).
    std::size_t bytesUsed() const;

    // For the parser.
    void addKey(KeyValue key);
    // The keys of a group, as ScriptKeys::append wrote them.
    void addGroup(std::span<const std::uint8_t> keys);
    void addClick(PointerPress where);
    void addWait(double seconds);
    void addShot(std::string_view file);

  private:
    // A record is a kind in the top three bits and a count below: a run of keys each typed
    // on its own (the count of keys), a group of keys typed at once (the count of their
    // bytes), or one click, wait or shot (the length of its file name). The data of each sits
    // in order in the vectors below.
    enum class Record : std::uint32_t { Run, Group, Click, Wait, Shot };
    static constexpr int KindShift = 29;
    static constexpr std::uint32_t CountMask = (1u << KindShift) - 1;
    void add(Record kind, std::size_t count);
    std::vector<std::uint32_t> records_;
    std::vector<std::uint8_t> keys_;
    std::vector<PointerPress> clicks_;
    std::vector<double> waits_;
    std::vector<char> names_;
};

// Why a script longer than MaxScriptBytes is refused.
std::string scriptTooLongText();

// Throws KeyScriptError naming the 1-based line and column where the bad token starts, and
// without a place for a script that cannot be read or is longer than MaxScriptBytes.
KeyScript parseKeyScript(std::istream& in);
KeyScript parseKeyScript(std::string_view text);

}  // namespace korvane
