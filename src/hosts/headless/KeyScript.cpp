/*
 * Turns a key script's text into compact step records and plays them back one step at a time.
 * parseKeyScript() wraps a string or a stream in a Source, which gives Parser single bytes and
 * keeps the line and column. Parser recognises the tokens and calls KeyScript's add methods, which
 * append a record to records_ and its data to the vector for that kind. next() later walks
 * records_ and those vectors together through a Cursor, so both must stay in the same order. A
 * fault in the text throws KeyScriptError, and no script is returned.
 */
#include "KeyScript.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace korvane {

void ScriptKeys::append(std::vector<std::uint8_t>& to, KeyValue key) {
    if (key.isExtended()) {
        to.push_back(0);
        to.push_back(key.scanCode());
    } else if (key.first() == 0) {
        // A lone 0 would make at() take the next key's byte for a scan code, so NUL needs a second
        // byte too.
        to.push_back(0);
        to.push_back(0xFF);
    } else {
        to.push_back(static_cast<std::uint8_t>(key.first()));
    }
}

// The offset must be inside the bytes and at the start of a key; nothing here checks it. Bytes
// written by append() hold whole keys, which keeps the second read in range.
KeyValue ScriptKeys::at(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    const std::uint8_t first = bytes[offset++];
    if (first != 0) return KeyValue::character(static_cast<char>(first));
    const std::uint8_t second = bytes[offset++];
    return second == 0xFF ? KeyValue::character(0) : KeyValue::extended(second);
}

// Keys differ in width, so the byte size is not the count: the bytes 41 00 48 (hex) are two keys.
std::size_t ScriptKeys::count() const {
    std::size_t n = 0;
    each([&](KeyValue) { ++n; });
    return n;
}

void KeyScript::add(Record kind, std::size_t count) {
    // A wait is kind 3 with a count of 1, so its record is 0x60000001. A count over 29 bits would
    // spill into the kind; a parsed script stays far below that, since 64 MB of text yields at
    // most two key bytes for each byte read.
    records_.push_back(static_cast<std::uint32_t>(kind) << KindShift | static_cast<std::uint32_t>(count));
}

void KeyScript::addKey(KeyValue key) {
    // Keys typed one after another share one record.
    if (!records_.empty() && records_.back() >> KindShift == static_cast<std::uint32_t>(Record::Run) &&
        (records_.back() & CountMask) < CountMask) {
        // The count sits in the low bits, so adding one to the whole record raises it. The
        // CountMask test above starts a new record before a carry could reach the kind.
        ++records_.back();
    } else {
        add(Record::Run, 1);
    }
    ScriptKeys::append(keys_, key);
}

void KeyScript::addGroup(std::span<const std::uint8_t> keys) {
    add(Record::Group, keys.size());
    keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void KeyScript::addClick(PointerPress where) {
    add(Record::Click, 1);
    clicks_.push_back(where);
}

void KeyScript::addWait(double seconds) {
    add(Record::Wait, 1);
    waits_.push_back(seconds);
}

void KeyScript::addShot(std::string_view file) {
    add(Record::Shot, file.size());
    names_.insert(names_.end(), file.begin(), file.end());
}

// Records store no offsets, so the cursor holds a position for each data vector and a walk must
// begin with a fresh Cursor and go in order. The script itself is not changed, so several cursors
// can walk it independently. The step's keys and file are views into this script: they hold only
// while it lives and nothing is added to it.
bool KeyScript::next(Cursor& at, ScriptStep& step) const {
    if (at.record >= records_.size()) return false;
    const std::uint32_t record = records_[at.record];
    const auto kind = static_cast<Record>(record >> KindShift);
    const std::size_t count = record & CountMask;
    const std::span<const std::uint8_t> keys(keys_);
    step = ScriptStep{};
    switch (kind) {
        case Record::Run: {
            step.kind = ScriptStep::Kind::Keys;
            const std::size_t from = at.key;
            // Called only to move at.key past one key, by one or two bytes; the distance moved is
            // the span handed out.
            ScriptKeys::at(keys, at.key);
            step.keys = ScriptKeys(keys.subspan(from, at.key - from));
            // The cursor stays on the record while keys of the run remain. In a run of 3, the
            // first two calls return here and the third falls through to move on to the next
            // record.
            if (++at.withinRecord < count) {
                ++at.taken;
                return true;
            }
            break;
        }
        case Record::Group:
            step.kind = ScriptStep::Kind::Keys;
            step.keys = ScriptKeys(keys.subspan(at.key, count));
            at.key += count;
            break;
        case Record::Click:
            step.kind = ScriptStep::Kind::Click;
            step.click = clicks_[at.click++];
            break;
        case Record::Wait:
            step.kind = ScriptStep::Kind::Wait;
            step.seconds = waits_[at.wait++];
            break;
        case Record::Shot:
            step.kind = ScriptStep::Kind::Shot;
            // The names lie end to end with no terminator, so only the count tells where this one
            // stops.
            step.file = std::string_view(names_.data() + at.name, count);
            at.name += count;
            break;
    }
    ++at.record;
    at.withinRecord = 0;
    ++at.taken;
    return true;
}

// Agrees with the number of times next() returns true: "ab" { Enter Esc } wait 1 is 2 + 1 + 1 = 4
// steps, the group counting once.
std::size_t KeyScript::stepCount() const {
    std::size_t steps = 0;
    for (std::uint32_t record : records_)
        steps += record >> KindShift == static_cast<std::uint32_t>(Record::Run) ? (record & CountMask) : 1;
    return steps;
}

std::size_t KeyScript::bytesUsed() const {
    return records_.size() * sizeof(std::uint32_t) + keys_.size() + clicks_.size() * sizeof(PointerPress) +
           waits_.size() * sizeof(double) + names_.size();
}

std::string scriptTooLongText() {
    return "longer than " + std::to_string(MaxScriptBytes >> 20) + " MB, the limit of a key script";
}

namespace {

// Where a click may fall: the largest frame a host shows, the text mode's 640 x 400.
constexpr int ClickWidth = 640, ClickHeight = 400;

// The script's bytes, a buffer at a time, with the place of the next one.
class Source {
  public:
    // The text is the only window: in_ stays null, so refill() reports the end once it is used up.
    // The text is not copied and must outlive the Source.
    explicit Source(std::string_view text) : window_(text) {
        if (text.size() > MaxScriptBytes) tooLong();
    }
    explicit Source(std::istream& in) : in_(&in), buffer_(64 * 1024) {}

    // The next byte, or -1 at the end.
    int peek() {
        // A byte is returned as 0 to 255, so 0xFF is never mistaken for the -1 of the end.
        if (at_ == window_.size() && !refill()) return -1;
        return static_cast<unsigned char>(window_[at_]);
    }
    // Call only after peek() has returned a byte, as nothing is checked or refilled here. Columns
    // count bytes, so a two-byte UTF-8 character moves the column by two.
    void advance() {
        if (window_[at_++] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    std::uint64_t line = 1;
    std::uint64_t column = 1;

  private:
    [[noreturn]] static void tooLong() { throw KeyScriptError(0, 0, scriptTooLongText()); }
    bool refill() {
        if (!in_) return false;
        // Cleared so that an earlier error is not given as the reason this read failed.
        errno = 0;
        in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        const auto got = static_cast<std::size_t>(in_->gcount());
        if (got == 0) {
            // No bytes with only the end reached is a normal finish. A stream that had already
            // failed, such as a file that did not open, lands here too and is not taken for an
            // empty script.
            if (in_->bad() || !in_->eof()) throw KeyScriptError(0, 0, errno ? std::strerror(errno) : "read error");
            return false;
        }
        read_ += got;
        // Checked at each buffer, so an overlong stream is refused without being read to its end.
        if (read_ > MaxScriptBytes) tooLong();
        window_ = std::string_view(buffer_.data(), got);
        at_ = 0;
        return true;
    }

    std::istream* in_ = nullptr;
    std::vector<char> buffer_;
    std::string_view window_;
    std::size_t at_ = 0;
    std::size_t read_ = 0;
};

class Parser {
  public:
    explicit Parser(Source& source) : in_(source) {}

    KeyScript run() {
        while (skipSpace()) {
            // Taken before the token is consumed, so that a later error points at its first byte.
            const Position start = here();
            const int c = in_.peek();
            if (c == '{') {
                in_.advance();
                group(start);
            } else if (c == '}') {
                fail(start, "'}' without '{'");
            } else if (c == '"') {
                quotedKeys(false);
            } else {
                // Only bare words can be commands: wait starts a pause, while "wait" in quotes
                // types four letters.
                word();
                if (word_ == "wait") {
                    waitStep(start);
                } else if (word_ == "shot") {
                    shotStep(start);
                } else if (word_ == "click") {
                    clickStep(start);
                } else {
                    script_.addKey(keyOfWord(start));
                }
            }
        }
        // The script is moved out, so a Parser serves for one run.
        return std::move(script_);
    }

  private:
    struct Position {
        std::uint64_t line, column;
    };

    [[noreturn]] void fail(Position p, const std::string& what) { throw KeyScriptError(p.line, p.column, what); }
    Position here() const { return {in_.line, in_.column}; }

    static bool isSpace(int c) { return c >= 0 && std::isspace(c); }

    // Skips blanks and comments; false at the end of the text.
    bool skipSpace() {
        for (;;) {
            const int c = in_.peek();
            if (c == '#') {
                while (in_.peek() >= 0 && in_.peek() != '\n')
                    in_.advance();
            } else if (isSpace(c)) {
                in_.advance();
            } else {
                return c >= 0;
            }
        }
    }

    // A bare word ends at a blank, a comment, a quote or a brace. Only its first bytes are
    // kept (more than any name or number needs); wordLength_ counts them all.
    void word() {
        word_.clear();
        wordLength_ = 0;
        for (int c = in_.peek(); c >= 0 && !isSpace(c) && c != '#' && c != '"' && c != '{' && c != '}';
             c = in_.peek()) {
            // Up to 4096 bytes are kept, one over the name limit. Once bytes are dropped,
            // wordLength_ exceeds word_.size(), which is how the callers notice a cut word.
            if (word_.size() <= MaxFileNameBytes) word_.push_back(static_cast<char>(c));
            ++wordLength_;
            in_.advance();
        }
    }

    // The word as a message shows it: escaped, cut, and with its length when cut.
    std::string shownWord() const {
        std::string shown = "'" + shownBytes(word_, 40) + "'";
        if (wordLength_ > 40) shown += " (" + std::to_string(wordLength_) + " bytes)";
        return shown;
    }

    KeyValue keyOfWord(Position start) {
        if (wordLength_ == word_.size()) {
            // Names match exactly, case included: "enter" is neither a name nor a single character
            // and is refused.
            if (auto key = keynames::keyNamed(word_)) return *key;
            if (word_.size() == 1) return KeyValue::character(word_[0]);
        }
        fail(start, "unknown key " + shownWord());
    }

    // The characters of a quoted text, each handed to `take`.
    template <typename Take>
    void quoted(Position start, Take take) {
        in_.advance();  // the opening quote
        for (;;) {
            int c = in_.peek();
            // Quoted text cannot cross a line end, so a missing quote is reported where the text
            // opened instead of swallowing the lines below.
            if (c < 0 || c == '\n') fail(start, "unterminated quoted text");
            if (c == '"') {
                in_.advance();
                return;
            }
            // The backslash is dropped and the byte after it goes straight to take, past the test
            // for a closing quote. The end of the text after a backslash fails here as well.
            if (c == '\\') {
                in_.advance();
                c = in_.peek();
                if (c != '"' && c != '\\') fail(start, "only \\\" and \\\\ may follow a backslash");
            }
            take(static_cast<char>(c));
            in_.advance();
        }
    }

    void quotedKeys(bool inGroup) {
        const Position start = here();
        if (inGroup) {
            quoted(start, [&](char c) { ScriptKeys::append(group_, KeyValue::character(c)); });
        } else {
            quoted(start, [&](char c) { script_.addKey(KeyValue::character(c)); });
        }
    }

    // The '{' is already consumed, and start is its place. Keys gather in group_ first because
    // addGroup() records their total byte count at once.
    void group(Position start) {
        group_.clear();
        for (;;) {
            if (!skipSpace()) fail(start, "'{' without '}'");
            const Position p = here();
            const int c = in_.peek();
            if (c == '}') {
                in_.advance();
                break;
            }
            if (c == '{') fail(p, "groups do not nest");
            if (c == '"') {
                quotedKeys(true);
                continue;
            }
            word();
            if (word_ == "wait" || word_ == "shot" || word_ == "click") fail(p, "'" + word_ + "' inside a group");
            ScriptKeys::append(group_, keyOfWord(p));
        }
        // Reached by { } and by { "" }. It also guarantees at() below a key to read.
        if (group_.empty()) fail(start, "empty group");
        // A group of one is a key typed on its own.
        std::size_t first = 0;
        const KeyValue key = ScriptKeys::at(group_, first);
        // The offset is compared, not a size of 1, because a single extended key takes two bytes.
        if (first == group_.size()) {
            script_.addKey(key);
        } else {
            script_.addGroup(group_);
        }
    }

    // The next word, which must be there.
    Position operand(Position start, const char* what) {
        if (!skipSpace()) fail(start, what);
        const Position p = here();
        word();
        return p;
    }

    void waitStep(Position start) {
        const Position p = operand(start, "'wait' needs a number of seconds");
        double seconds = -1;
        const auto result = std::from_chars(word_.data(), word_.data() + word_.size(), seconds);
        // The whole word must be the number: in 1.5s the conversion stops before the s, and the
        // word is refused. Writing !(seconds >= 0) also turns away nan, which fails every
        // comparison.
        if (word_.empty() || wordLength_ != word_.size() || result.ec != std::errc{} ||
            result.ptr != word_.data() + word_.size() || !(seconds >= 0) || !std::isfinite(seconds) ||
            seconds > 86400.0 * 365)
            fail(p, "'wait' needs a number of seconds, not " + shownWord());
        script_.addWait(seconds);
    }

    // The limit is exclusive, so X goes up to 639. A missing number is reported at the click word,
    // a bad one at its own place.
    int coordinate(Position start, int limit) {
        const Position p = operand(start, "'click' needs X and Y in screen pixels");
        int value = -1;
        const auto result = std::from_chars(word_.data(), word_.data() + word_.size(), value);
        if (word_.empty() || wordLength_ != word_.size() || result.ec != std::errc{} ||
            result.ptr != word_.data() + word_.size() || value < 0 || value >= limit)
            fail(p, "'click' needs X from 0 to " + std::to_string(ClickWidth - 1) + " and Y from 0 to " +
                        std::to_string(ClickHeight - 1) + ", not " + shownWord());
        return value;
    }

    void clickStep(Position start) {
        // Each call consumes the next word, so X must be read before Y.
        const int x = coordinate(start, ClickWidth);
        const int y = coordinate(start, ClickHeight);
        script_.addClick(PointerPress{x, y});
    }

    void shotStep(Position start) {
        if (!skipSpace()) fail(start, "'shot' needs a file name");
        const Position p = here();
        if (in_.peek() == '"') {
            word_.clear();
            wordLength_ = 0;
            // Quotes let a name hold blanks, '#' and braces, which end a bare word. The cap is the
            // same as in word(), so an overlong name is counted without being stored.
            quoted(p, [&](char c) {
                if (word_.size() <= MaxFileNameBytes) word_.push_back(c);
                ++wordLength_;
            });
        } else {
            word();
        }
        // Catches shot "" and also a bare name that begins with a brace, where word() stops at
        // once.
        if (wordLength_ == 0) fail(p, "'shot' needs a file name");
        if (wordLength_ > MaxFileNameBytes)
            fail(p, "the file name is longer than " + std::to_string(MaxFileNameBytes) + " bytes");
        // The system would take the name only up to the NUL, a file other than the one named.
        if (word_.find('\0') != std::string::npos) fail(p, "a file name cannot hold a NUL byte");
        script_.addShot(word_);
    }

    Source& in_;
    KeyScript script_;
    std::string word_;
    std::size_t wordLength_ = 0;
    std::vector<std::uint8_t> group_;
};

}  // namespace

KeyScript parseKeyScript(std::istream& in) {
    // Parser keeps only a reference, so the Source needs to be an object that outlives it.
    Source source(in);
    return Parser(source).run();
}

// The returned script holds its own copies, so the text may go away after the call.
KeyScript parseKeyScript(std::string_view text) {
    Source source(text);
    return Parser(source).run();
}

}  // namespace korvane
