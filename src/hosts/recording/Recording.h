// A recording: everything a program received from its host, call by call, as text.
//
//   korvane-recording 1 korvane 1.0.0    the format, its version, the program that wrote it
//   clock 786432                         what now() answers from here on (then: clock +3)
//   pn*250 n w d18                       calls that handed over nothing: n now(), p pump(),
//                                        w an idle wait, dN a wait with a deadline N ticks
//                                        past the clock; UNIT*COUNT repeats a unit of calls
//   w: "1" Enter @+40                    a call that handed over keys ("text", key names,
//   p: click 105 87 drop 2               scan N), presses, keys lost in a full queue, and
//   w: exit 0                            the clock's reading after it (@+N); or that ended
//                                        the run (exit STATUS, fail "message")
//   end 5231 3b1f09aa                    the number of calls, a checksum of every line above
//
// A recording without its end line is one whose session ended without unwinding: it is read
// as far as its last whole line, a game saved there.
//
// The reader keeps each line in a few bytes, so that a recording's memory is a small
// multiple of its size; one longer than MaxRecordingBytes is refused before it is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/KeyScript.h"
#include "platform/Host.h"
#include "platform/KeyQueue.h"
#include "platform/KeyValue.h"

namespace korvane::recording {

inline constexpr std::string_view FormatName = "korvane-recording";
inline constexpr int FormatVersion = 1;
inline constexpr std::size_t MaxRecordingBytes = 4u << 20;
// Bounds that no session comes near: a year of the clock, and calls enough for thousands of games.
inline constexpr Ticks MaxTicks = 0x1800B0LL * 366;
inline constexpr std::uint64_t MaxCalls = 1'000'000'000;
inline constexpr std::uint64_t MaxRepeat = MaxCalls;
// A unit of repeated calls, and the presses and lost keys of one call.
inline constexpr std::size_t MaxUnitCalls = 16;
inline constexpr std::uint32_t MaxDrops = 1u << 20;
inline constexpr std::size_t MaxMessageBytes = 4096;

enum class CallKind : std::uint8_t { Now, Pump, Wait, WaitUntil };

// One call of the seam as the program made it: the kind, and a timed wait's deadline as
// ticks past the clock's last reading.
struct Call {
    CallKind kind = CallKind::Now;
    std::int32_t deadline = 0;
    friend bool operator==(const Call&, const Call&) = default;
};

// What one call handed over, or how it ended the run.
struct Handover {
    std::span<const KeyValue> keys;
    std::span<const PointerPress> presses;  // in the order made; a queue keeps only the last
    std::uint32_t drops = 0;                // keys typed into a full queue
    std::optional<Ticks> clockAfter;        // the host's clock when the call returned
    enum class End : std::uint8_t { None, Exit, Fail } end = End::None;
    int exitStatus = 0;
    std::string_view failure;
    bool empty() const { return keys.empty() && presses.empty() && drops == 0 && end == End::None; }
};

struct RecordingError : TextError {
    RecordingError(std::uint64_t atLine, std::uint64_t atColumn, const std::string& what, std::string version = {})
        : TextError(atLine, atColumn, what), programVersion(std::move(version)) {}
    // The version of the program that wrote it, once its first line is read; else empty.
    std::string programVersion;
};

// A recording as read: steps of calls, each with the line it came from.
class Recording {
  public:
    struct Step {
        enum class Kind : std::uint8_t { Calls, Clock, Handover } kind = Kind::Calls;
        std::uint32_t line = 0;
        std::uint32_t first = 0;  // Calls: the first unit in units_; Handover: its index
        std::uint32_t size = 0;   // Calls: the unit's length
        std::int64_t value = 0;   // Calls: the repeat count; Clock: the reading
    };
    // Where a walk through the calls has got to.
    struct Cursor {
        std::size_t step = 0;
        std::uint64_t within = 0;  // calls taken of the current Calls step
        Ticks clock = 0;
        std::uint64_t calls = 0;  // calls taken in all
    };
    // One call and what it handed over; false once every call is taken.
    struct Next {
        Call call;
        Handover handover;  // empty when it handed over nothing
        std::uint32_t line = 0;
        Ticks clock = 0;  // what now() answers at this call, and what a deadline is counted from
    };
    bool next(Cursor& at, Next& out) const;
    // The line of the next call, or the end line's.
    std::uint32_t lineAt(const Cursor& at) const;

    std::string programVersion;
    std::uint64_t callCount = 0;
    std::uint32_t endLine = 0;  // or, cut short, the line where it stops
    // Without its end line: the lines of a session that ended without unwinding, whole but
    // unchecked; a last line cut in the middle is left out.
    bool cutShort = false;
    bool lastLineCut = false;
    // The first clock reading, or nullopt when the program never read the clock.
    std::optional<Ticks> firstReading() const;
    // The bytes the steps take.
    std::size_t bytesUsed() const;

    // What the reader fills in.
    struct StoredHandover {
        std::uint32_t keysFrom = 0, keyCount = 0, pressesFrom = 0, pressCount = 0, drops = 0;
        std::uint32_t failure = 0;  // an index into failures
        Handover::End end = Handover::End::None;
        bool hasClockAfter = false;
        int exitStatus = 0;
        Ticks clockAfter = 0;
    };
    std::vector<Step> steps;
    std::vector<Call> units;
    std::vector<StoredHandover> handovers;
    std::vector<KeyValue> keys;
    std::vector<PointerPress> presses;
    std::vector<std::string> failures;
};

// Throws RecordingError naming the 1-based line and column where the fault starts.
Recording parseRecording(std::istream& in);
Recording parseRecording(std::string_view text);

// Writes a recording as the session goes. Every line is flushed as it is written, so that a
// run that ends without unwinding loses only the calls not yet on a line. A write that fails
// stops the recording, and failed() says why; the run goes on.
class Writer {
  public:
    // `out` is an open file the writer owns from here on.
    Writer(std::FILE* out, std::string_view programVersion);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void now(Ticks reading);
    void pump(const Handover& handover);
    void wait(std::optional<Ticks> deadline, const Handover& handover);
    // Writes what is pending: the program is about to wait for the user.
    void flush();
    // The end line; nothing is written after it.
    void finish();
    const std::string& failed() const { return failure_; }

  private:
    void call(Call call, const Handover& handover);
    void plain(Call call);
    void finishRun();
    void emitToken(std::span<const Call> unit, std::uint64_t repeat);
    void setClock(Ticks reading);
    void line(const std::string& text);
    void endLine();

    std::FILE* out_;
    std::string failure_;
    bool finished_ = false;
    std::optional<Ticks> clock_;
    std::uint64_t calls_ = 0;
    std::uint32_t checksum_;
    // Calls not yet written: a run of a repeated unit, and the calls after it that may
    // still start or extend one.
    std::vector<Call> runUnit_;
    std::uint64_t runRepeat_ = 0;
    std::vector<Call> tail_;
    std::string pendingLine_;
};

// The key script that gives the same screens, or why there is none.
struct KeyScriptText {
    std::string script;
    std::string whyNot;  // empty when there is a script
};
KeyScriptText toKeyScript(const Recording& recording);

// A key as the recording writes it: a name of the key-script language, a quoted text, or scan N.
std::string keyText(KeyValue key);

// FNV-1a, as the end line sums the lines above it.
std::uint32_t checksumOf(std::uint32_t sum, std::string_view bytes);
inline constexpr std::uint32_t ChecksumStart = 2166136261u;

}  // namespace korvane::recording
