/*
 * Turns the text of a recording into a compact list of steps, walks that list call by call, writes
 * such text during a run, and derives a key script from a recording. The reader takes the text in
 * one pass and throws at the first line it cannot accept, so a caller gets a whole recording or an
 * error. A text that stops without an end line still gives one, marked as cut short. The writer
 * keeps to the same grammar: a clock line stands right before a reading, plain calls are folded
 * into repeated units, and input handed over gets its own line. Both sides carry a running clock
 * and a running checksum, which must advance over the same bytes in the same order.
 */
#include "Recording.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>

namespace korvane::recording {

namespace {

// Bytes 0x20 to 0x7E stand for themselves in a quoted text. Extended keys have no character, and
// the other bytes need a name or an escape.
bool quotable(KeyValue key) { return !key.isExtended() && key.first() >= 0x20 && key.first() < 0x7F; }

constexpr char hexDigits[] = "0123456789abcdef";

// Quotes and backslashes get a backslash before them, and bytes outside printable ASCII become two
// hex digits: 0xE9 is written \xe9. The unsigned copy keeps the shift from giving a negative index
// for bytes from 0x80 up.
void appendQuoted(std::string& to, char c) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
        to.push_back('\\');
        to.push_back(c);
    } else if (u >= 0x20 && u < 0x7F) {
        to.push_back(c);
    } else {
        to += "\\x";
        to.push_back(hexDigits[u >> 4]);
        to.push_back(hexDigits[u & 15]);
    }
}

// The texts can be joined without a separator, since a deadline ends at the first character that
// is not a digit: n, then a wait 18 ticks ahead, then p gives nd18p.
std::string callText(Call call) {
    switch (call.kind) {
        case CallKind::Now:
            return "n";
        case CallKind::Pump:
            return "p";
        case CallKind::Wait:
            return "w";
        case CallKind::WaitUntil:
            return "d" + std::to_string(call.deadline);
    }
    return {};
}

// The plus sign is needed because the reader takes a bare number as an absolute reading. A
// negative value already brings its own sign.
std::string signedText(std::int64_t value) { return (value < 0 ? "" : "+") + std::to_string(value); }

// Neighbouring printable characters share one quoted text; another key closes it and stands as its
// own token. The characters a and b followed by an unnamed extended key with code 200 give "ab"
// scan 200.
std::string keysText(std::span<const KeyValue> keys) {
    std::string text, quote;
    auto closeQuote = [&] {
        if (quote.empty()) return;
        if (!text.empty()) text.push_back(' ');
        text += '"' + quote + '"';
        quote.clear();
    };
    for (KeyValue key : keys) {
        if (quotable(key)) {
            appendQuoted(quote, key.first());
            continue;
        }
        closeQuote();
        if (!text.empty()) text.push_back(' ');
        text += keyText(key);
    }
    closeQuote();
    return text;
}

}  // namespace

// The sum can be taken in pieces: passing the last result back in gives the same value as one pass
// over the joined bytes, and empty input returns it unchanged. The cast keeps a byte from 0x80 up
// from being sign-extended, so the result is the same on each platform.
std::uint32_t checksumOf(std::uint32_t sum, std::string_view bytes) {
    for (char c : bytes) {
        sum ^= static_cast<unsigned char>(c);
        sum *= 16777619u;
    }
    return sum;
}

// A name wins over the other two forms, so a printable character that has a name is shown by that
// name here, while keysText puts it in quotes.
std::string keyText(KeyValue key) {
    if (auto name = keynames::keyName(key)) return std::string(*name);
    if (key.isExtended()) return "scan " + std::to_string(key.scanCode());
    std::string text = "\"";
    appendQuoted(text, key.first());
    return text + '"';
}

// ---- Walking a recording ----

bool Recording::next(Cursor& at, Next& out) const {
    // Clock steps are absorbed on the way and only move the cursor's clock; the loop goes on until
    // it has a call to give. All progress is in the cursor, so several cursors can walk one
    // recording. Once the steps are used up it returns false and leaves the result as it was.
    while (at.step < steps.size()) {
        const Step& step = steps[at.step];
        switch (step.kind) {
            case Step::Kind::Clock:
                at.clock = step.value;
                ++at.step;
                continue;
            case Step::Kind::Calls: {
                // A unit is stored once and expanded here. For np*3 the size is 2 and the value 3,
                // so the position runs from 0 to 5, and its remainder by 2 picks n or p. Widening
                // first keeps the product from wrapping in 32 bits.
                const std::uint64_t total = step.size * static_cast<std::uint64_t>(step.value);
                out = Next{units[step.first + at.within % step.size], {}, step.line, at.clock};
                if (++at.within == total) {
                    at.within = 0;
                    ++at.step;
                }
                ++at.calls;
                return true;
            }
            case Step::Kind::Handover: {
                // In this kind of step the first field is an index into the handovers, and the
                // size field is the index of its single call in the units, not a length.
                const StoredHandover& stored = handovers[step.first];
                Handover h;
                // The keys and presses are views into the recording's own storage: they hold only
                // while the recording lives and is not changed.
                h.keys = std::span<const KeyValue>(keys).subspan(stored.keysFrom, stored.keyCount);
                h.presses = std::span<const PointerPress>(presses).subspan(stored.pressesFrom, stored.pressCount);
                h.drops = stored.drops;
                if (stored.hasClockAfter) h.clockAfter = stored.clockAfter;
                h.end = stored.end;
                h.exitStatus = stored.exitStatus;
                if (stored.end == Handover::End::Fail) h.failure = failures[stored.failure];
                // The call carries the clock from before its input arrived; the reading after it
                // applies from the next call on. With the clock at 100 and a later reading of 105,
                // this call says 100 and the following one 105.
                out = Next{units[step.size], h, step.line, at.clock};
                if (stored.hasClockAfter) at.clock = stored.clockAfter;
                ++at.step;
                ++at.calls;
                return true;
            }
        }
    }
    return false;
}

// Clock steps are passed over so that the line named is that of the next call. With no call left
// it is the line where the recording ends.
std::uint32_t Recording::lineAt(const Cursor& at) const {
    for (std::size_t i = at.step; i < steps.size(); ++i)
        if (steps[i].kind != Step::Kind::Clock) return steps[i].line;
    return endLine;
}

// The first reading may come from a clock line or from the @ of a handover, whichever is earlier.
// A recording with neither has no reading.
std::optional<Ticks> Recording::firstReading() const {
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Clock) return step.value;
        if (step.kind == Step::Kind::Handover && handovers[step.first].hasClockAfter)
            return handovers[step.first].clockAfter;
    }
    return std::nullopt;
}

// Counts the elements in use, not the capacity reserved for them, so the memory really held can be
// larger.
std::size_t Recording::bytesUsed() const {
    std::size_t bytes = steps.size() * sizeof(Step) + units.size() * sizeof(Call) +
                        handovers.size() * sizeof(StoredHandover) + keys.size() * sizeof(KeyValue) +
                        presses.size() * sizeof(PointerPress);
    for (const std::string& f : failures)
        bytes += sizeof(std::string) + f.size();
    return bytes + programVersion.size();
}

// ---- The reader ----

namespace {

// Works on views into the text, which must outlive it. Its run moves the recording out at the end,
// so a reader serves for one run.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The first token of a line decides its kind: end, clock, a token ending in a colon for a
    // handover, otherwise plain calls. The checksum and the position move on only after the line
    // has been accepted.
    Recording run() {
        header();
        for (;;) {
            // A session that ended without unwinding (the X server lost, the power cut) leaves its
            // lines without the end line: a game saved up to there. A line cut in the middle was
            // being written, and what it would have said is not known: it is left out.
            const std::size_t eol = text_.find('\n', at_);
            // The text may stop right after a whole line or inside one, and only the second counts
            // as a cut line. There is no stated count or checksum to compare here, and a clock
            // line still waiting for its reading is let stand.
            if (at_ == text_.size() || eol == std::string_view::npos) {
                recording_.cutShort = true;
                recording_.lastLineCut = at_ != text_.size();
                recording_.endLine = line_;
                recording_.callCount = calls_;
                return std::move(recording_);
            }
            const std::size_t lineStart = at_;
            lineText_ = text_.substr(at_, eol - at_);
            lineAt_ = 0;
            checkBytes();
            const Token first = token();
            if (first.text == "end") {
                // At a proper end nothing can have been lost, so a clock line with no reading
                // after it is an error.
                if (clockLine_)
                    fail(first, "a clock line (line " + std::to_string(clockLine_) +
                                    ") must come right before a reading of the clock (n)");
                // The sum covers the header and the lines before this one, but not the end line
                // itself, which has to state it.
                endLine(first, checksumOf(checksum_, {}));
                // The newline of the end line must be the last byte of the text.
                if (eol + 1 != text_.size()) fail(line_ + 1, 1, "text after the end line");
                return std::move(recording_);
            }
            // Tested after the end line has been dealt with, since that is the one line allowed to
            // follow an exit or a failure.
            if (ended_)
                fail(line_, first.column,
                     "a call after the call that ended the run (line " + std::to_string(endedAt_) + ")");
            if (first.text == "clock") {
                clockLine(first);
            } else if (first.text.empty()) {
                // Lines holding only blanks land here too. The next test looks at the token's last
                // character, so an empty token must be ruled out first.
                fail(line_, 1, "an empty line");
            } else if (first.text.back() == ':') {
                handoverLine(first);
            } else {
                callsLine(first);
            }
            // The raw bytes count, newline included, so even an added blank changes the sum.
            checksum_ = checksumOf(checksum_, text_.substr(lineStart, eol + 1 - lineStart));
            at_ = eol + 1;
            ++line_;
        }
    }

  private:
    // The text is a view into the line with its quotes and escapes still in place; the column
    // counts from 1.
    struct Token {
        std::string_view text;
        std::uint64_t column = 0;
    };

    // The error takes along the program version read so far, so a caller can name it although no
    // recording is returned. It is empty while the header has not yet given it.
    [[noreturn]] void fail(std::uint64_t line, std::uint64_t column, const std::string& what) const {
        throw RecordingError(line, column, what, recording_.programVersion);
    }
    [[noreturn]] void fail(const Token& t, const std::string& what) const { fail(line_, t.column, what); }

    // The limit of 40 counts bytes before escaping; as an escape takes four characters, the text
    // shown can be longer.
    static std::string shown(std::string_view text) {
        std::string out = "'";
        for (std::size_t i = 0; i < text.size() && i < 40; ++i)
            appendQuoted(out, text[i]);
        if (text.size() > 40) out += "...";
        return out + "'";
    }

    // Only printable ASCII and blanks: a recording is text, and anything else is noise.
    void checkBytes() const {
        // A tab passes as a blank, but a carriage return does not: a file saved with CR LF line
        // ends is refused at its first line.
        for (std::size_t i = 0; i < lineText_.size(); ++i) {
            const auto c = static_cast<unsigned char>(lineText_[i]);
            if ((c < 0x20 && c != '\t') || c >= 0x7F)
                fail(line_, i + 1, "a byte that is not text (" + shown(lineText_.substr(i, 1)) + ")");
        }
    }

    // The next blank-separated token of the line; a quoted text is one token with its blanks.
    Token token() {
        // At the end of the line the token comes back empty, with the column just past the last
        // character.
        while (lineAt_ < lineText_.size() && (lineText_[lineAt_] == ' ' || lineText_[lineAt_] == '\t'))
            ++lineAt_;
        const std::size_t start = lineAt_;
        if (lineAt_ < lineText_.size() && lineText_[lineAt_] == '"') {
            ++lineAt_;
            // A backslash and the byte after it are stepped over together, so an escaped quote
            // does not close the text. A backslash at the very end of the line moves on by one,
            // which keeps the position inside the line.
            while (lineAt_ < lineText_.size() && lineText_[lineAt_] != '"')
                lineAt_ += lineText_[lineAt_] == '\\' && lineAt_ + 1 < lineText_.size() ? 2 : 1;
            if (lineAt_ >= lineText_.size()) fail(line_, start + 1, "unterminated quoted text");
            ++lineAt_;
            if (lineAt_ < lineText_.size() && lineText_[lineAt_] != ' ' && lineText_[lineAt_] != '\t')
                fail(line_, lineAt_ + 1, "a blank must follow a quoted text");
        } else {
            while (lineAt_ < lineText_.size() && lineText_[lineAt_] != ' ' && lineText_[lineAt_] != '\t')
                ++lineAt_;
        }
        return Token{lineText_.substr(start, lineAt_ - start), start + 1};
    }
    // Moves past the blanks it looks through, so an error raised afterwards points at the next
    // token and not at the gap before it.
    bool atLineEnd() {
        while (lineAt_ < lineText_.size() && (lineText_[lineAt_] == ' ' || lineText_[lineAt_] == '\t'))
            ++lineAt_;
        return lineAt_ == lineText_.size();
    }
    // A missing operand is reported one column past the end of the line, where it should have
    // been.
    Token operand(const Token& after, const std::string& what) {
        if (atLineEnd()) fail(line_, lineText_.size() + 1, "'" + std::string(after.text) + "' needs " + what);
        return token();
    }
    void lineDone() {
        if (!atLineEnd()) fail(line_, lineAt_ + 1, "unexpected " + shown(token().text));
    }

    // A whole decimal number from 0 to `limit`; nullopt otherwise.
    static std::optional<std::uint64_t> number(std::string_view text, std::uint64_t limit) {
        // At most 19 digits always fit in 64 unsigned bits, so the conversion cannot overflow.
        // Refusing leading zeros leaves one spelling for each number: 0 is accepted, 007 is not.
        if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
        std::uint64_t value = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // The end pointer must be reached, or 12a would pass as 12.
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value > limit) return std::nullopt;
        return value;
    }
    // The upper limit is tested by the other overload and the lower one here; both failures give
    // the same message with the whole range.
    std::uint64_t number(const Token& t, std::uint64_t from, std::uint64_t limit, const char* what) const {
        const auto value = number(t.text, limit);
        if (!value || *value < from)
            fail(t, std::string(what) + " from " + std::to_string(from) + " to " + std::to_string(limit) + ", not " +
                        shown(t.text));
        return *value;
    }

    // The name is tested before the newline and the bytes, so that some other kind of file is told
    // it is not a recording instead of being faulted for an odd byte.
    void header() {
        const std::size_t eol = text_.find('\n');
        lineText_ = text_.substr(0, eol == std::string_view::npos ? text_.size() : eol);
        if (lineText_.substr(0, FormatName.size()) != FormatName ||
            (lineText_.size() > FormatName.size() && lineText_[FormatName.size()] != ' '))
            fail(1, 1, "not a recording: it must begin with '" + std::string(FormatName) + "'");
        if (eol == std::string_view::npos) fail(1, lineText_.size() + 1, "the recording stops in its first line");
        checkBytes();
        // The name was matched above, and this only moves past it, which relies on the name being
        // a single token.
        token();
        const Token version = token();
        if (version.text.empty()) fail(1, version.column, "the format's version is missing");
        const auto v = number(version.text, 1u << 30);
        if (!v || *v == 0) fail(1, version.column, "the format's version must be a number, not " + shown(version.text));
        if (*v > static_cast<std::uint64_t>(FormatVersion))
            fail(1, version.column,
                 "format version " + std::to_string(*v) + " is newer than this program reads (" +
                     std::to_string(FormatVersion) + "); replay it with a newer korvane");
        const Token program = token();
        if (program.text != "korvane") fail(1, program.column, "the program's name 'korvane' must follow the version");
        const Token release = token();
        if (release.text.empty() || release.text.size() > 64)
            fail(1, release.column, "the program's version must follow its name, in at most 64 bytes");
        // Stored as soon as it is known, so that errors from here on can carry it.
        recording_.programVersion = std::string(release.text);
        lineDone();
        // The header line and its newline open the checksum, just as the writer sends its header
        // through the same routine as its other lines.
        checksum_ = checksumOf(ChecksumStart, text_.substr(0, eol + 1));
        at_ = eol + 1;
        line_ = 2;
    }

    // A reading or a jump from the last one: T, +D or -D.
    Ticks reading(const Token& t, bool hasClock, Ticks from, const char* what) const {
        // With the last reading at 100, +18 gives 118, -30 gives 70 and a bare 200 gives 200,
        // while -120 is refused for falling below 0. A relative jump needs an earlier reading to
        // start from.
        std::string_view digits = t.text;
        const bool relative = !digits.empty() && (digits[0] == '+' || digits[0] == '-');
        if (relative) digits.remove_prefix(1);
        const auto value = number(digits, std::numeric_limits<std::int64_t>::max());
        if (!value) fail(t, std::string(what) + " must be a number of ticks, or +N or -N, not " + shown(t.text));
        if (relative && !hasClock) fail(t, std::string(what) + " moves a clock that was never read");
        // The amount is limited before it is added. Together with a last reading that is itself in
        // range, that keeps the sum within twice the maximum.
        if (*value > static_cast<std::uint64_t>(MaxTicks))
            fail(t, "a clock jump of " + std::string(t.text) + " ticks, more than a year: the recording was edited");
        const Ticks amount = static_cast<Ticks>(*value);
        const Ticks result = !relative ? amount : t.text[0] == '+' ? from + amount : from - amount;
        if (result < 0 || result > MaxTicks)
            fail(t, "the clock would read " + std::to_string(result) + ", outside 0 to " + std::to_string(MaxTicks));
        return result;
    }

    void clockLine(const Token& first) {
        if (clockLine_) fail(first, "a clock line must come right before a reading of the clock (n)");
        const Token t = operand(first, "a reading");
        clock_ = reading(t, hasClock_, clock_, "the clock");
        hasClock_ = true;
        lineDone();
        // Stores the absolute reading even when the line gave a jump, so walking the steps needs
        // no arithmetic on the clock.
        recording_.steps.push_back({Recording::Step::Kind::Clock, line_, 0, 0, clock_});
        // Left pending until the next call token, which must begin with n and clears it.
        clockLine_ = line_;
    }

    void countCalls(const Token& t, std::uint64_t n) {
        // Subtracting from the maximum cannot wrap, because the count so far never exceeds it;
        // adding first and comparing later would not have that guarantee.
        if (n > MaxCalls - calls_) fail(t, "more than " + std::to_string(MaxCalls) + " calls");
        calls_ += n;
    }

    // Calls written one after another: n, p, w and dN.
    std::vector<Call> unitOf(const Token& t, std::string_view text) {
        // The writer writes a reading where the program read it, and nowhere else.
        if (clockLine_ && text.substr(0, 1) != "n")
            fail(t, "a clock line (line " + std::to_string(clockLine_) +
                        ") must come right before a reading of the clock (n)");
        // Reached only when no clock line was waiting or the text begins with n, so the pending
        // mark has been answered.
        clockLine_ = 0;
        std::vector<Call> unit;
        for (std::size_t i = 0; i < text.size();) {
            if (unit.size() == MaxUnitCalls)
                fail(t, "more than " + std::to_string(MaxUnitCalls) + " calls in one repeated unit");
            const char c = text[i++];
            if (c == 'n') {
                // One reading is enough for later ones: an n without a new clock line reads the
                // same value as before.
                if (!hasClock_) fail(t, "the clock is read before any clock line");
                unit.push_back({CallKind::Now, 0});
            } else if (c == 'p') {
                unit.push_back({CallKind::Pump, 0});
            } else if (c == 'w') {
                unit.push_back({CallKind::Wait, 0});
            } else if (c == 'd') {
                // Takes an optional minus and then the digits. In d-5w the digits are -5, the
                // deadline becomes -5, and the scan goes on at w. A d with no digits fails in the
                // number test.
                const std::size_t from = i;
                if (i < text.size() && text[i] == '-') ++i;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                    ++i;
                std::string_view digits = text.substr(from, i - from);
                const bool negative = !digits.empty() && digits[0] == '-';
                if (negative) digits.remove_prefix(1);
                const auto value = number(digits, static_cast<std::uint64_t>(MaxTicks));
                if (!value) fail(t, "'d' needs its deadline in ticks past the clock, in " + shown(t.text));
                if (!hasClock_) fail(t, "a deadline before any clock line");
                const auto deadline = static_cast<std::int64_t>(*value) * (negative ? -1 : 1);
                // The deadline lies within the maximum on either side of zero; the cast to 32 bits
                // depends on that maximum fitting there.
                unit.push_back({CallKind::WaitUntil, static_cast<std::int32_t>(deadline)});
            } else {
                fail(t, "unknown call " + shown(text.substr(i - 1, 1)) + " in " + shown(t.text) +
                            " (calls are n, p, w and dN)");
            }
        }
        // Happens for a token such as *3 or a lone colon, where nothing stands before the mark.
        if (unit.empty()) fail(t, "a call must come before " + shown(t.text));
        return unit;
    }

    // Each blank-separated token becomes a step of its own. The line np*3 w gives a unit of two
    // calls repeated three times and a unit of one call, 7 calls in all.
    void callsLine(Token t) {
        for (;;) {
            const std::size_t star = t.text.find('*');
            std::uint64_t repeat = 1;
            if (star != std::string_view::npos) {
                Token count{t.text.substr(star + 1), t.column + star + 1};
                // A count of 1 is refused: a unit that is not repeated is written without a star.
                repeat = number(count, 2, MaxRepeat, "a repeat count");
            }
            const std::vector<Call> unit = unitOf(t, t.text.substr(0, star));
            // Repeats count in full against the limit, and the test comes before the step is
            // stored.
            countCalls(t, unit.size() * repeat);
            const auto first = static_cast<std::uint32_t>(recording_.units.size());
            recording_.units.insert(recording_.units.end(), unit.begin(), unit.end());
            recording_.steps.push_back({Recording::Step::Kind::Calls, line_, first,
                                        static_cast<std::uint32_t>(unit.size()), static_cast<std::int64_t>(repeat)});
            if (atLineEnd()) return;
            t = token();
        }
    }

    // Decodes to keys, or to the bytes of a message when a string is given; the key list then
    // stays untouched. The tokenizer has made sure of the two outer quotes that are stripped here.
    void quotedKeys(const Token& t, std::vector<KeyValue>& into, std::string* asText = nullptr) const {
        const std::string_view body = t.text.substr(1, t.text.size() - 2);
        for (std::size_t i = 0; i < body.size(); ++i) {
            char c = body[i];
            if (c == '\\') {
                const char e = i + 1 < body.size() ? body[i + 1] : 0;
                if (e == '"' || e == '\\') {
                    c = e;
                    i += 1;
                } else if (e == 'x' && i + 3 < body.size() + 0 &&
                           std::isxdigit(static_cast<unsigned char>(body[i + 2])) &&
                           std::isxdigit(static_cast<unsigned char>(body[i + 3]))) {
                    unsigned value = 0;
                    std::from_chars(body.data() + i + 2, body.data() + i + 4, value, 16);
                    c = static_cast<char>(value);
                    // Three more bytes are used up, and the loop's own step passes the backslash:
                    // \x41 is four bytes in the text and one character in the result.
                    i += 3;
                } else {
                    fail(line_, t.column + 2 + i, "only \\\", \\\\ and \\xHH may follow a backslash");
                }
            } else if (c == '"') {
                fail(line_, t.column + 1 + i, "a quote inside a quoted text must be \\\"");
            }
            if (asText) {
                // The limit counts decoded bytes, as the writer does when it cuts a message before
                // escaping it, so a message of exactly the limit is accepted.
                if (asText->size() == MaxMessageBytes)
                    fail(t, "a message longer than " + std::to_string(MaxMessageBytes) + " bytes");
                asText->push_back(c);
            } else {
                into.push_back(KeyValue::character(c));
            }
        }
    }

    // After the colon come keys, clicks and a count of lost keys, then optionally the clock's
    // reading, or else a lone exit or fail. The parts are gathered in a local record, and its step
    // is added once the whole line has been accepted.
    void handoverLine(const Token& first) {
        const std::vector<Call> unit = unitOf(first, first.text.substr(0, first.text.size() - 1));
        if (unit.size() != 1) fail(first, "only one call may hand something over, not " + shown(first.text));
        if (unit[0].kind == CallKind::Now) fail(first, "now() hands nothing over");
        countCalls(first, 1);
        Recording::StoredHandover h;
        // Keys and presses of all handovers share two vectors, and each handover remembers where
        // its own part starts. Keys wait in a local list until the line is done, while presses are
        // appended directly.
        h.keysFrom = static_cast<std::uint32_t>(recording_.keys.size());
        h.pressesFrom = static_cast<std::uint32_t>(recording_.presses.size());
        std::vector<KeyValue> keys;
        bool anything = false;
        while (!atLineEnd()) {
            const Token t = token();
            if (h.hasClockAfter) fail(t, "the clock's reading (@) must come last");
            if (h.end != Handover::End::None) fail(t, "nothing may follow the end of the run");
            if (t.text[0] == '"') {
                quotedKeys(t, keys);
                if (t.text.size() == 2) fail(t, "an empty quoted text");
            } else if (auto key = keynames::keyNamed(t.text)) {
                keys.push_back(*key);
            } else if (t.text == "scan") {
                keys.push_back(KeyValue::extended(
                    static_cast<std::uint8_t>(number(operand(t, "a scan code"), 0, 255, "a scan code"))));
            } else if (t.text == "click") {
                const int x = static_cast<int>(number(operand(t, "X and Y"), 0, 639, "a click's X"));
                const int y = static_cast<int>(number(operand(t, "X and Y"), 0, 399, "a click's Y"));
                if (h.pressCount == 255) fail(t, "more than 255 presses at one call");
                recording_.presses.push_back({x, y});
                ++h.pressCount;
            } else if (t.text == "drop") {
                if (h.drops) fail(t, "a second 'drop' at one call");
                // A program whose queue held fewer keys lost them sooner; its keys would not be
                // lost here, so its session cannot be played again.
                if (keys.size() != KeyQueue::Capacity)
                    fail(t, "keys lost after " + std::to_string(keys.size()) +
                                " keys at one call, though only a full queue of " + std::to_string(KeyQueue::Capacity) +
                                " loses any: the recording was made by a korvane with a smaller queue, and cannot be "
                                "replayed by this one");
                h.drops =
                    static_cast<std::uint32_t>(number(operand(t, "a count"), 1, MaxDrops, "a count of lost keys"));
            } else if (t.text == "exit" || t.text == "fail") {
                // This test keeps anything from coming before the end of the run, and the one at
                // the top of the loop keeps anything from following it.
                if (anything) fail(t, "'" + std::string(t.text) + "' must stand alone");
                if (t.text == "exit") {
                    h.end = Handover::End::Exit;
                    h.exitStatus = static_cast<int>(number(operand(t, "a status"), 0, 255, "an exit status"));
                } else {
                    const Token message = operand(t, "a quoted message");
                    if (message.text[0] != '"') fail(message, "'fail' needs a quoted message");
                    std::string text;
                    std::vector<KeyValue> none;
                    quotedKeys(message, none, &text);
                    h.end = Handover::End::Fail;
                    h.failure = static_cast<std::uint32_t>(recording_.failures.size());
                    recording_.failures.push_back(std::move(text));
                }
                // From now on only the end line is accepted.
                ended_ = true;
                endedAt_ = line_;
            } else if (t.text[0] == '@') {
                if (!anything) fail(t, "a reading (@) needs something handed over before it");
                Token value{t.text.substr(1), t.column + 1};
                // The new value becomes the reader's clock, so later jumps and deadlines count
                // from it, and an n may follow with no clock line of its own. If the clock was
                // never read, the value must be absolute.
                clock_ = reading(value, hasClock_, clock_, "the reading after a call");
                hasClock_ = true;
                h.hasClockAfter = true;
                h.clockAfter = clock_;
            } else {
                fail(t, "unknown key " + shown(t.text));
            }
            // Checked after each token, so the error points at the token that overfilled the
            // queue. It also refuses a key after a drop, as the queue was already full there.
            if (keys.size() > KeyQueue::Capacity)
                fail(t, "more than the " + std::to_string(KeyQueue::Capacity) + " keys a queue holds at one call");
            anything = true;
        }
        if (!anything) fail(line_, lineText_.size() + 1, "nothing handed over after " + shown(first.text));
        h.keyCount = static_cast<std::uint32_t>(keys.size());
        recording_.keys.insert(recording_.keys.end(), keys.begin(), keys.end());
        const auto index = static_cast<std::uint32_t>(recording_.handovers.size());
        recording_.handovers.push_back(h);
        // The size field takes the index that the call is about to get, so the step must be built
        // before the call is appended below.
        recording_.steps.push_back(
            {Recording::Step::Kind::Handover, line_, index, static_cast<std::uint32_t>(recording_.units.size()), 0});
        recording_.units.push_back(unit[0]);
    }

    // The count is compared before the checksum, so a recording with missing calls is told so
    // rather than merely failing its sum.
    void endLine(const Token& first, std::uint32_t checksum) {
        const Token count = operand(first, "the number of calls");
        const std::uint64_t n = number(count, 0, MaxCalls, "the number of calls");
        if (n != calls_)
            fail(count, "the recording holds " + std::to_string(calls_) + " calls, its end line says " +
                            std::to_string(n) + ": it was cut or edited");
        const Token sum = operand(first, "the checksum");
        // Eight hex digits and the terminating zero. The comparison is by text, so the digits must
        // be in lower case with leading zeros kept.
        char expected[9];
        std::snprintf(expected, sizeof expected, "%08x", checksum);
        if (sum.text != expected) fail(sum, "the checksum does not match: the recording was edited or damaged");
        lineDone();
        recording_.callCount = calls_;
        recording_.endLine = line_;
    }

    std::string_view text_;
    // The start of the current line; it moves on only when that line has been accepted.
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
    std::string_view lineText_;
    std::size_t lineAt_ = 0;
    std::uint32_t checksum_ = ChecksumStart;
    std::uint64_t calls_ = 0;
    bool hasClock_ = false;
    Ticks clock_ = 0;
    std::uint32_t clockLine_ = 0;  // a clock line that no reading has followed yet
    bool ended_ = false;
    std::uint32_t endedAt_ = 0;
    Recording recording_;
};

}  // namespace

Recording parseRecording(std::string_view text) {
    if (text.size() > MaxRecordingBytes) {
        // Its first bytes say whether it is a recording at all.
        if (text.substr(0, FormatName.size()) != FormatName)
            throw RecordingError(1, 1, "not a recording: it must begin with '" + std::string(FormatName) + "'");
        throw RecordingError(
            0, 0, "longer than " + std::to_string(MaxRecordingBytes >> 20) + " MB, the limit of a recording");
    }
    return Reader(text).run();
}

Recording parseRecording(std::istream& in) {
    std::string text;
    std::array<char, 64 * 1024> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last block is usually short: the read then sets the fail state, yet its bytes still
        // count and must be kept before the loop ends.
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // Stops soon after the limit is passed, so an endless input is not collected. The overload
        // for views then refuses what has been gathered.
        if (text.size() > MaxRecordingBytes) break;
    }
    // Only a real input error sets this state; reaching the end of the stream does not.
    if (in.bad()) throw RecordingError(0, 0, "read error");
    return parseRecording(std::string_view(text));
}

// ---- The writer ----

Writer::Writer(std::FILE* out, std::string_view programVersion) : out_(out), checksum_(ChecksumStart) {
    // The fields stand in the order in which the reader's header check takes them. Going through
    // the common routine also starts the checksum with this line.
    line(std::string(FormatName) + " " + std::to_string(FormatVersion) + " korvane " + std::string(programVersion));
}

// An ordinary unwinding thus still writes the end line. The writer owns the file; after a failed
// write it has been closed and set to null, so it is not closed twice.
Writer::~Writer() {
    finish();
    if (out_) std::fclose(out_);
}

// After the first failure, or once finished, further lines are dropped and the first failure's
// text stays.
void Writer::line(const std::string& text) {
    if (!failure_.empty() || finished_) return;
    const std::string withEnd = text + '\n';
    checksum_ = checksumOf(checksum_, withEnd);
    // Cleared so that an error left by some earlier call is not reported as this write's reason.
    errno = 0;
    // Each line is flushed at once: if the process dies without unwinding, the lines already
    // written survive and the recording can be replayed up to there.
    if (std::fputs(withEnd.c_str(), out_) < 0 || std::fflush(out_) != 0) {
        failure_ = errno ? std::strerror(errno) : "write error";
        std::fclose(out_);
        out_ = nullptr;
    }
}

void Writer::setClock(Ticks reading) {
    // An unchanged reading needs no line, which also lets a run of calls at one reading go on
    // being folded.
    if (clock_ == reading) return;
    // The calls still held back were made at the old reading, so they must be written before the
    // clock moves.
    finishRun();
    // The first reading is absolute and later ones are jumps: 100 and then 118 give clock 100 and
    // clock +18.
    line("clock " + (clock_ ? signedText(reading - *clock_) : std::to_string(reading)));
    clock_ = reading;
}

void Writer::now(Ticks reading) {
    // Must come first. When the clock has moved, nothing is left held back, so this n opens the
    // line right after the clock line, as the reader demands.
    setClock(reading);
    plain({CallKind::Now, 0});
}

void Writer::pump(const Handover& handover) { call({CallKind::Pump, 0}, handover); }

void Writer::wait(std::optional<Ticks> deadline, const Handover& handover) {
    if (!deadline) {
        call({CallKind::Wait, 0}, handover);
        return;
    }
    // Deadlines are written relative to the last reading: with the clock at 100, a deadline of 118
    // becomes d18 and one already past becomes negative. The clamp keeps the value in the range
    // the reader accepts.
    const Ticks ahead = std::clamp<Ticks>(*deadline - clock_.value_or(0), -MaxTicks, MaxTicks);
    call({CallKind::WaitUntil, static_cast<std::int32_t>(ahead)}, handover);
}

void Writer::call(Call call, const Handover& handover) {
    if (handover.empty()) {
        plain(call);
        return;
    }
    // Earlier plain calls go out first to keep the order. This call does not pass through the
    // folding, so it is counted here.
    finishRun();
    ++calls_;
    std::string text = callText(call) + ":";
    if (handover.end == Handover::End::Exit) {
        text += " exit " + std::to_string(handover.exitStatus);
    } else if (handover.end == Handover::End::Fail) {
        std::string quoted;
        for (char c : handover.failure.substr(0, MaxMessageBytes))
            appendQuoted(quoted, c);
        text += " fail \"" + quoted + '"';
    } else {
        if (!handover.keys.empty()) text += ' ' + keysText(handover.keys);
        // The reader refuses more than 255 presses at one call, so later ones are left out.
        for (PointerPress p : handover.presses.first(std::min<std::size_t>(handover.presses.size(), 255)))
            text += " click " + std::to_string(p.x) + ' ' + std::to_string(p.y);
        if (handover.drops) text += " drop " + std::to_string(std::min(handover.drops, MaxDrops));
        // The reading is written only if it moved the clock. The writer's clock must follow it,
        // since later jumps and deadlines are measured from there.
        if (handover.clockAfter && handover.clockAfter != clock_) {
            text += " @" + (clock_ ? signedText(*handover.clockAfter - *clock_) : std::to_string(*handover.clockAfter));
            clock_ = handover.clockAfter;
        }
    }
    line(text);
}

// Calls are held back only as long as they may still become part of a repeated unit.
void Writer::plain(Call call) {
    // For n p n p n p w, nothing is written until the fourth call shows np twice. That starts a
    // run of 2 and empties the tail; the next pair makes it 3. The w does not match, so np*3 goes
    // out and w stays behind as the new tail.
    ++calls_;
    tail_.push_back(call);
    for (;;) {
        if (runRepeat_ > 0) {
            // Calls after a run are compared with its unit from the front. A partial match waits
            // for more calls, a full one adds a repeat, and a mismatch ends the run while the
            // calls stay to be tried as a new start.
            const std::size_t n = std::min(tail_.size(), runUnit_.size());
            if (!std::equal(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(n), runUnit_.begin())) {
                emitToken(runUnit_, runRepeat_);
                runRepeat_ = 0;
                continue;
            }
            if (n < runUnit_.size()) return;
            ++runRepeat_;
            tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(n));
            continue;
        }
        bool started = false;
        // Shorter units are tried first, so four equal calls become one call repeated and not a
        // pair repeated. Only repeats starting at the front of the tail are looked for.
        for (std::size_t unit = 1; unit <= 4 && 2 * unit <= tail_.size(); ++unit) {
            const auto mid = tail_.begin() + static_cast<std::ptrdiff_t>(unit);
            if (std::equal(tail_.begin(), mid, mid)) {
                runUnit_.assign(tail_.begin(), mid);
                runRepeat_ = 2;
                tail_.erase(tail_.begin(), mid + static_cast<std::ptrdiff_t>(unit));
                started = true;
                break;
            }
        }
        if (started) continue;
        // Eight calls are two of the longest unit. If none repeats by then, no repeat can start at
        // the first call, so that one is written alone and the search moves on by one.
        if (tail_.size() < 8) return;
        emitToken(std::span<const Call>(tail_).first(1), 1);
        tail_.erase(tail_.begin());
    }
}

void Writer::finishRun() {
    // The run is older than the calls in the tail, so it must go out first.
    if (runRepeat_ > 0) {
        emitToken(runUnit_, runRepeat_);
        runRepeat_ = 0;
    }
    // What is left cannot grow any more: its repeats are taken where they start.
    for (std::size_t i = 0; i < tail_.size();) {
        std::size_t bestUnit = 1, bestRepeat = 1;
        // Picks the unit whose repeats cover the most calls; on a tie the shorter unit stays, as
        // it was tried first. A tail of w n p n p gives w, then np*2.
        for (std::size_t unit = 1; unit <= 4 && i + 2 * unit <= tail_.size(); ++unit) {
            std::size_t repeat = 1;
            const auto start = tail_.begin() + static_cast<std::ptrdiff_t>(i);
            while (i + (repeat + 1) * unit <= tail_.size() &&
                   std::equal(start, start + static_cast<std::ptrdiff_t>(unit),
                              start + static_cast<std::ptrdiff_t>(repeat * unit)))
                ++repeat;
            if (repeat > 1 && repeat * unit > bestRepeat * bestUnit) {
                bestUnit = unit;
                bestRepeat = repeat;
            }
        }
        emitToken(std::span<const Call>(tail_).subspan(i, bestUnit), bestRepeat);
        i += bestUnit * bestRepeat;
    }
    tail_.clear();
    // Writes the line however short it is, so that after this nothing is held back.
    if (!pendingLine_.empty()) {
        line(pendingLine_);
        pendingLine_.clear();
    }
}

void Writer::emitToken(std::span<const Call> unit, std::uint64_t repeat) {
    std::string token;
    for (Call c : unit)
        token += callText(c);
    if (repeat > 1) token += "*" + std::to_string(repeat);
    if (!pendingLine_.empty()) pendingLine_ += ' ';
    pendingLine_ += token;
    // The length is looked at after a token is added, so a line can run past 72 characters, but a
    // token is never split.
    if (pendingLine_.size() >= 72) {
        line(pendingLine_);
        pendingLine_.clear();
    }
}

// A run interrupted here is written as two tokens instead of one, which reads back as the same
// calls.
void Writer::flush() { finishRun(); }

void Writer::finish() {
    if (finished_) return;
    // Must come before the sum is printed, because the lines it writes are part of the checksum.
    finishRun();
    char text[64];
    std::snprintf(text, sizeof text, "end %llu %08x", static_cast<unsigned long long>(calls_), checksum_);
    line(text);
    // Set only now, because the line routine ignores text once the writer is finished and would
    // drop the end line.
    finished_ = true;
}

// ---- A key script for the same screens ----

KeyScriptText toKeyScript(const Recording& recording) {
    // Goes through the calls and writes one script line for each open-ended wait that was handed
    // input. It gives up at the first thing a script cannot repeat, so the result holds either a
    // script or a reason.
    KeyScriptText result;
    std::string& script = result.script;
    script = "# from a recording of korvane " + recording.programVersion + "\n";
    Recording::Cursor at;
    Recording::Next call;
    // Starts as a wait so that a clock reading at the very beginning is not taken for one that
    // follows a pump.
    CallKind previous = CallKind::Wait;
    auto whyNot = [&](std::uint32_t line, const std::string& why) {
        // Drops the lines made so far, so that a caller cannot mistake them for a usable script.
        result.script.clear();
        result.whyNot = "line " + std::to_string(line) + ": " + why;
        return result;
    };
    while (recording.next(at, call)) {
        // The computer looks for Esc, then seeds its trial from the clock; the one-second
        // messages read it too, but only to end on time, which they do on every clock.
        if (call.call.kind == CallKind::Now && previous == CallKind::Pump)
            return whyNot(call.line,
                          "the program read the clock for the computer's move: its screens depend on the time");
        previous = call.call.kind;
        const Handover& h = call.handover;
        if (h.empty()) continue;
        if (h.end != Handover::End::None)
            return whyNot(call.line, "the session was ended by its host, which a key script cannot do");
        if (call.call.kind != CallKind::Wait)
            return whyNot(call.line, "keys came while the program was busy, not waiting for them: that is timing");
        if (!h.keys.empty() && !h.presses.empty()) return whyNot(call.line, "keys and a press came at one wait");
        if (!h.presses.empty()) {
            // When several presses came at one wait, only the last of them goes into the script.
            const PointerPress p = h.presses.back();
            script += "click " + std::to_string(p.x) + ' ' + std::to_string(p.y) + '\n';
            continue;
        }
        std::string keys;
        for (KeyValue key : h.keys) {
            const bool named = keynames::keyName(key).has_value();
            // Concerns an extended key without a name, or an unnamed byte outside printable ASCII,
            // for which this script has no spelling.
            if (!named && !quotable(key))
                return whyNot(call.line, "the key " + keyText(key) + " has no name in a key script");
            if (!keys.empty()) keys += ' ';
            keys += named                 ? std::string(*keynames::keyName(key))
                    : key.first() == '"'  ? "\"\\\"\""
                    : key.first() == '\\' ? "\"\\\\\""
                                          : std::string("\"") + key.first() + '"';
        }
        // A lost key is lost whatever it was, and one stands for many at a wait for the user.
        if (h.drops) keys += " Space";
        // Braces keep keys that arrived together in one group: a and b give { "a" "b" }, while a
        // single key stands bare. The lost keys count as one more.
        script += h.keys.size() + (h.drops ? 1 : 0) > 1 ? "{ " + keys + " }\n" : keys + '\n';
    }
    return result;
}

}  // namespace korvane::recording
