#include "KeyScript.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace korvane {
namespace {

struct NamedKey {
    std::string_view name;
    KeyValue key;
};

constexpr std::array namedKeys{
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
};

std::optional<KeyValue> keyNamed(std::string_view word) {
    for (const NamedKey& named : namedKeys) {
        if (named.name == word) return named.key;
    }
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F') {
        int n = 0;
        const auto result = std::from_chars(word.data() + 1, word.data() + word.size(), n);
        if (result.ec == std::errc{} && result.ptr == word.data() + word.size() && n >= 1 && n <= 10 &&
            word[1] != '0') {
            return KeyValue::extended(static_cast<std::uint8_t>(scan::F1 + n - 1));
        }
    }
    if (word.size() == 1) return KeyValue::character(word[0]);
    return std::nullopt;
}

class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    KeyScript run() {
        while (skipSpace()) {
            const Position start = here();
            const char c = text_[at_];
            if (c == '{') {
                advance();
                group(start);
            } else if (c == '}') {
                fail(start, "'}' without '{'");
            } else if (c == '"') {
                quotedKeys(false);
            } else {
                const std::string_view w = word();
                if (w == "wait") {
                    waitStep(start);
                } else if (w == "shot") {
                    shotStep(start);
                } else {
                    addKeyStep(keyOf(w, start));
                }
            }
        }
        return std::move(script_);
    }

  private:
    struct Position {
        int line, column;
    };

    [[noreturn]] void fail(Position p, const std::string& what) { throw KeyScriptError(p.line, p.column, what); }
    Position here() const { return {line_, column_}; }

    void advance() {
        if (text_[at_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }

    // Skips blanks and comments; false at the end of the text.
    bool skipSpace() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n')
                    advance();
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                advance();
            } else {
                return true;
            }
        }
        return false;
    }

    // A bare word ends at a blank, a comment, a quote or a brace.
    std::string_view word() {
        const std::size_t from = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == '#' || c == '"' || c == '{' || c == '}') break;
            advance();
        }
        return text_.substr(from, at_ - from);
    }

    KeyValue keyOf(std::string_view w, Position start) {
        if (auto key = keyNamed(w)) return *key;
        fail(start, "unknown key '" + std::string(w) + "'");
    }

    // The characters of a quoted text; returns them as one string when asked for a name.
    std::string quoted(Position start) {
        advance();  // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) fail(start, "unterminated quoted text");
            const char c = text_[at_];
            if (c == '"') {
                advance();
                return out;
            }
            if (c == '\\') {
                advance();
                if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\\'))
                    fail(start, "only \\\" and \\\\ may follow a backslash");
            } else if (c == '\n') {
                fail(start, "unterminated quoted text");
            }
            out.push_back(text_[at_]);
            advance();
        }
    }

    void quotedKeys(bool inGroup) {
        const Position start = here();
        const std::string characters = quoted(start);
        for (char c : characters) {
            if (inGroup) {
                script_.keys.push_back(KeyValue::character(c));
            } else {
                addKeyStep(KeyValue::character(c));
            }
        }
    }

    void addKeyStep(KeyValue key) {
        script_.steps.push_back({ScriptStep::Kind::Keys, script_.keys.size(), 1, 0, {}});
        script_.keys.push_back(key);
    }

    void group(Position start) {
        const std::size_t first = script_.keys.size();
        for (;;) {
            if (!skipSpace()) fail(start, "'{' without '}'");
            const Position p = here();
            const char c = text_[at_];
            if (c == '}') {
                advance();
                break;
            }
            if (c == '{') fail(p, "groups do not nest");
            if (c == '"') {
                quotedKeys(true);
                continue;
            }
            const std::string_view w = word();
            if (w == "wait" || w == "shot") fail(p, "'" + std::string(w) + "' inside a group");
            script_.keys.push_back(keyOf(w, p));
        }
        if (script_.keys.size() == first) fail(start, "empty group");
        script_.steps.push_back({ScriptStep::Kind::Keys, first, script_.keys.size() - first, 0, {}});
    }

    void waitStep(Position start) {
        if (!skipSpace()) fail(start, "'wait' needs a number of seconds");
        const Position p = here();
        const std::string_view w = word();
        double seconds = -1;
        const auto result = std::from_chars(w.data(), w.data() + w.size(), seconds);
        if (w.empty() || result.ec != std::errc{} || result.ptr != w.data() + w.size() || !(seconds >= 0) ||
            !std::isfinite(seconds) || seconds > 86400.0 * 365)
            fail(p, "'wait' needs a number of seconds, not '" + std::string(w) + "'");
        script_.steps.push_back({ScriptStep::Kind::Wait, 0, 0, seconds, {}});
    }

    void shotStep(Position start) {
        if (!skipSpace()) fail(start, "'shot' needs a file name");
        const Position p = here();
        std::string file = text_[at_] == '"' ? quoted(p) : std::string(word());
        if (file.empty()) fail(p, "'shot' needs a file name");
        script_.steps.push_back({ScriptStep::Kind::Shot, 0, 0, 0, std::move(file)});
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
    int column_ = 1;
    KeyScript script_;
};

}  // namespace

KeyScript parseKeyScript(std::string_view text) { return Parser(text).run(); }

}  // namespace korvane
