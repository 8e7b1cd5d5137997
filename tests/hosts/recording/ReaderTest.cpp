// The reader: bad recordings refused with their line, column and reason; the ones that go
// wrong only while they are replayed end the replay with status 3; what a recording holds
// costs memory in proportion to its size.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "RecordingFixtures.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/KeyScript.h"
#include "recording/Recording.h"
#include "recording/ReplayHost.h"

namespace korvane::testing {
namespace {

// A small session with every kind of line: keys, a one-second message (n, d and clock), Q.
std::string goodRecording() {
    // The session is recorded once, at the first call, and later calls copy that text. The edits
    // below rely on what these keys and this start time yield, such as 24 calls and the lines
    // "clock +18" and "n*2 d18".
    static const std::string text = [] {
        HeadlessHost host(parseKeyScript("Space \"1\" \"9\" Enter \"12\" Enter \"2\" Enter Right Enter Q\n"), 43200);
        return recordSession(host).recording;
    }();
    return text;
}

// Changes the first occurrence and leaves later ones. A missing `from` throws, so that a case
// whose pattern no longer fits the recording fails by name instead of testing an unedited text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' in the recording");
    return text.replace(at, from.size(), to);
}

// The search starts at size() - 2 to step over the final line feed, and adding 1 keeps the one
// before it. "a\nb\n" has size 4, the search from index 2 finds index 1, and "a\n" remains.
std::string withoutLastLine(const std::string& text) { return text.substr(0, text.rfind('\n', text.size() - 2) + 1); }

// The line number of the first line that begins with `start`.
std::uint64_t lineOf(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    return static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) +
           2;
}

// Text and line are functions, so that a recording is made when its case runs, under the case's
// trace, and the expected line is found in the text as edited.
struct BadCase {
    const char* name;
    std::function<std::string()> text;
    std::function<std::uint64_t(const std::string&)> line;  // of the text made
    // Counts from 1; 0 leaves the column unchecked.
    std::uint64_t column;
    const char* says;
};

std::function<std::uint64_t(const std::string&)> lineStarting(std::string start) {
    return [start](const std::string& text) { return lineOf(text, start); };
}
std::function<std::uint64_t(const std::string&)> line(std::uint64_t n) {
    return [n](const std::string&) { return n; };
}
// The version starts at column 19, after the 18 characters of "korvane-recording ". The recordings
// built on this line end with a checksum nobody computed, so their error has to come up before the
// end line is checked.
const std::string header = "korvane-recording 1 korvane 1.0\n";

TEST(RecordingReader, RefusesBadRecordingsNamingTheLineAndColumn) {
    // The clock and repeat edits go through resealed(), so that the edited line itself must be
    // refused; EditedKey and EditedCount skip it because they test the end line's checks. In
    // EndlessCalls the second p*600000000, at column 13 after 11 characters and a space, takes the
    // sum to 1200000000, past the limit. TextAfterTheEnd adds one whole line, so the number of
    // line feeds is that line's number.
    const std::vector<BadCase> cases{
        {"Empty", [] { return std::string(); }, line(1), 1, "not a recording"},
        {"Noise",
         [] {
             // The length is given because the bytes hold a zero, where a constructor without it
             // would stop: 1 + 3 + 4 + 7 characters and the literal's own final zero make 16. The
             // literal is split because the E of ELF is a hex digit and would be read into the
             // escape before it.
             return std::string(
                 "\x7f"
                 "ELF\x02\x01\x01\x00garbage",
                 16);
         },
         line(1), 1, "not a recording"},
        {"FutureFormat", [] { return replaced(goodRecording(), "recording 1", "recording 2"); }, line(1), 19,
         "format version 2 is newer than this program reads (1)"},
        {"NotAVersion", [] { return replaced(goodRecording(), "recording 1", "recording one"); }, line(1), 19,
         "version must be a number"},
        {"TruncatedInTheFirstLine", [] { return goodRecording().substr(0, 20); }, line(1), 21,
         "stops in its first line"},
        {"EditedKey", [] { return replaced(goodRecording(), "w: \"9\"", "w: \"8\""); }, lineStarting("end "), 0,
         "checksum does not match"},
        {"EditedCount", [] { return replaced(goodRecording(), "n*2 d18", "n*3 d18"); }, lineStarting("end "), 5,
         "holds 25 calls, its end line says 24"},
        {"HugeClockJump", [] { return resealed(replaced(goodRecording(), "clock +18", "clock +99999999999")); },
         lineStarting("clock +99"), 7, "more than a year"},
        {"ClockBeforeMidnight", [] { return resealed(replaced(goodRecording(), "clock +18", "clock -9999999")); },
         lineStarting("clock -"), 7, "outside 0 to"},
        {"HugeRepeat", [] { return resealed(replaced(goodRecording(), "n*2 d18", "n*99999999999 d18")); },
         lineStarting("n*99"), 3, "a repeat count from 2 to"},
        {"EndlessCalls",
         [] { return resealed(replaced(goodRecording(), "n*2 d18", "p*600000000 p*600000000 n*2 d18")); },
         lineStarting("p*6"), 13, "more than 1000000000 calls"},
        {"ClockReadBeforeAnyClock", [] { return header + "n\nend 1 00000000\n"; }, line(2), 1,
         "the clock is read before any clock line"},
        {"KeysAfterTheRunEnded", [] { return header + "w: exit 0\nw: \"1\"\nend 2 00000000\n"; }, line(3), 1,
         "after the call that ended the run (line 2)"},
        {"ClockWithoutAReading", [] { return header + "clock 5\np\nend 1 00000000\n"; }, line(3), 1,
         "a clock line (line 2) must come right before a reading of the clock"},
        {"UnknownKey", [] { return header + "w: Hyper\nend 1 00000000\n"; }, line(2), 4, "unknown key 'Hyper'"},
        {"UnknownCall", [] { return header + "px\nend 1 00000000\n"; }, line(2), 1, "unknown call 'x'"},
        {"NowHandsOver", [] { return header + "clock 5\nn: Enter\nend 1 00000000\n"; }, line(3), 1,
         "now() hands nothing"},
        {"MoreKeysThanAQueue",
         [] { return header + "w: \"" + std::string(KeyQueue::Capacity + 1, '1') + "\"\nend 1 00000000\n"; }, line(2),
         4, "more than the 4096 keys"},
        {"LostKeysWithRoom", [] { return header + "w: \"12\" drop 3\nend 1 00000000\n"; }, line(2), 9,
         "keys lost after 2 keys at one call, though only a full queue of 4096 loses any"},
        {"ClickOffTheScreen", [] { return header + "w: click 640 10\nend 1 00000000\n"; }, line(2), 10,
         "a click's X from 0 to 639"},
        {"BadEscape", [] { return header + "w: \"\\q\"\nend 1 00000000\n"; }, line(2), 6, "may follow a backslash"},
        {"ControlByte", [] { return header + "w: \"\x1b[2J\"\nend 1 00000000\n"; }, line(2), 5, "not text"},
        {"ReadingFirst", [] { return header + "w: @+3\nend 1 00000000\n"; }, line(2), 4, "needs something"},
        {"ExitWithKeys", [] { return header + "w: exit 0 Enter\nend 1 00000000\n"; }, line(2), 11,
         "nothing may follow"},
        {"EmptyLine", [] { return replaced(goodRecording(), "\nclock +18\n", "\n\nclock +18\n"); }, lineStarting("\n"),
         1, "an empty line"},
        {"TextAfterTheEnd", [] { return goodRecording() + "w: \"1\"\n"; },
         [](const std::string& text) { return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')); },
         1, "text after the end line"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text();
        try {
            recording::parseRecording(text);
            ADD_FAILURE() << "read without an error";
        } catch (const recording::RecordingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_EQ(e.line, c.line(text)) << e.what();
            if (c.column) {
                EXPECT_EQ(e.column, c.column) << e.what();
            }
            // A message has to stay on one line even when the recording has control bytes or line
            // feeds where they do not belong.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(RecordingReader, ReadsTheRecordingsItWrites) {
    const recording::Recording r = recording::parseRecording(goodRecording());
    EXPECT_EQ(r.programVersion, "test");
    EXPECT_EQ(r.callCount, 24u);
    // The first reading is the one after the title's key, written whole.
    const std::string text = goodRecording();
    const std::size_t at = text.find('@');
    EXPECT_EQ(r.firstReading(), std::stoll(text.substr(at + 1)));
}

// A session that ended without unwinding (the X server lost, the process killed) leaves its
// whole lines without the end line: a game saved up to there, replayed up to there.
TEST(RecordingReader, ARecordingCutShortReplaysUpToItsLastWholeLine) {
    const std::string good = goodRecording();
    const Replayed whole = replaySession(good);
    const std::size_t right = good.find("\nw: Right") + 1, deadline = good.find("\nn*2 d18") + 1;
    struct Case {
        const char* name;
        std::string text;
        bool lastLineCut;
        const char* says;    // empty: the program ended by itself where the session did
        bool waitsAtTheEnd;  // the program was waiting for a key where the recording stops
    };
    // right + 5 keeps "w: Ri" and deadline + 6 keeps "n*2 d1", which would pass for a deadline of
    // one tick if the cut line were used; the reader has to drop it.
    const std::vector<Case> cases{
        {"WithoutItsEndLine", withoutLastLine(good), false, "", false},
        {"AtAnIdlePoint", good.substr(0, right), false, "where the program waits for a key", true},
        {"InAHandoverLine", good.substr(0, right + 5), true, "where the program waits for a key", true},
        {"InACallsLine", good.substr(0, deadline + 6), true, "where the program reads the clock", false},
        {"AfterItsFirstLine", good.substr(0, good.find('\n') + 1), false, "where the program waits for a key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const recording::Recording r = recording::parseRecording(c.text);
        EXPECT_TRUE(r.cutShort);
        EXPECT_EQ(r.lastLineCut, c.lastLineCut);
        // The text up to its last line feed is what the reader should keep. For the first line
        // alone that is 1 line, and endLine is 2, where the end line was due.
        const std::string kept = c.text.substr(0, c.text.rfind('\n') + 1);
        const auto keptLines = static_cast<std::uint32_t>(std::count(kept.begin(), kept.end(), '\n'));
        EXPECT_EQ(r.endLine, keptLines + 1);
        const Replayed replayed = replaySession(c.text);
        // With all its calls there, the recording still takes the program to its own end, so the
        // replay must match the whole one and has nothing to report.
        if (*c.says == 0) {
            EXPECT_EQ(replayed.status, whole.status);
            EXPECT_EQ(replayed.message, "");
            EXPECT_EQ(replayed.finalScreen, whole.finalScreen);
            continue;
        }
        EXPECT_EQ(replayed.status, recording::ReplayEndedStatus);
        EXPECT_NE(replayed.message.find("the recording ends early, at line " + std::to_string(keptLines + 1) +
                                        " without its end line, " + c.says),
                  std::string::npos)
            << replayed.message;
        // Every screen up to there is the session's: the idle points of the lines kept, and
        // the one that was waiting when the session ended.
        std::size_t waits = 0;
        // A wait that handed keys over begins a line with "w:", so these lines stand for the idle
        // points answered in the text kept.
        for (std::size_t at = kept.find("\nw:"); at != std::string::npos; at = kept.find("\nw:", at + 1))
            ++waits;
        // IdleScreens copies the screen before it passes the wait on, so a wait the recording
        // cannot answer adds a screen too.
        const std::size_t shown = waits + (c.waitsAtTheEnd ? 1 : 0);
        ASSERT_EQ(replayed.screens.size(), shown);
        // std::equal reads as many of the session's screens as the replay has, so there must be at
        // least that many.
        ASSERT_LE(shown, whole.screens.size());
        EXPECT_TRUE(std::equal(replayed.screens.begin(), replayed.screens.end(), whole.screens.begin()));
    }
}

struct ReplayCase {
    const char* name;
    std::function<std::string()> text;
    const char* says;
};

TEST(RecordingReader, ARecordingTheProgramLeavesEndsTheReplayWithStatus3) {
    // These texts have to parse, so that the mismatch shows up in the replay. The number given to
    // resealed() follows the edit: 1 for an added handover line, -1 for a removed one, and 0 where
    // a call or a deadline is swapped for another.
    const std::vector<ReplayCase> cases{
        {"KeysAtCallsThatNeverCome",
         [] { return resealed(replaced(goodRecording(), "w: \"Q\"", "w: \"Q\"\nw: \"1\""), 1); },
         "the program ended at call 24, but the recording goes on at line"},
        {"AnotherCall", [] { return resealed(replaced(goodRecording(), "n p\nw: Right", "n w\nw: Right")); },
         "the program looks for keys while busy, the recording waits for a key there"},
        {"AnotherDeadline", [] { return resealed(replaced(goodRecording(), "n*2 d18", "n*2 d17")); },
         "the program waits until 18 ticks on, the recording waits until 17 ticks on"},
        {"UsedUp", [] { return resealed(replaced(goodRecording(), "\nw: \"Q\" @+1\n", "\n"), -1); },
         "the recording is used up while the program waits for a key"},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Replayed replayed = replaySession(c.text());
        // A replay that stops the program says so in message; a program that ends with recorded
        // calls still to come shows in leftOver. Joined, one check serves both.
        const std::string said = replayed.message + replayed.leftOver;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // With calls left over the program ended by itself, so the status is its own and is not
        // compared.
        if (replayed.leftOver.empty()) {
            EXPECT_EQ(replayed.status, recording::ReplayEndedStatus);
        }
    }
}

// What a hostile recording can ask for is bounded by its size.
TEST(RecordingReader, KeepsARecordingInASmallMultipleOfItsSize) {
    const std::vector<std::pair<const char*, std::string>> lines{{"OneCallALine", "p\n"},
                                                                 {"CallsOnALine", "p w p w p w p w\n"},
                                                                 {"Repeats", "pwpwpwpwpwpwpwpw*2\n"},
                                                                 {"KeysAtACall", "p: Up\n"},
                                                                 {"Clicks", "w: click 1 1 click 1 1 click 1 1\n"},
                                                                 {"Clocks", "clock +1\nn\n"},
                                                                 {"Presses", "p: click 1 1\n"}};
    for (const auto& [name, line] : lines) {
        SCOPED_TRACE(name);
        std::string text = header + "clock 1\nn\n";
        while (text.size() < 200'000)
            text += line;
        const recording::Recording r = recording::parseRecording(sealed(text));
        // The bound goes by bytes of text: "p\n" is 2 bytes, so a call on a line of its own may
        // take up to 32 bytes of memory.
        EXPECT_LE(r.bytesUsed(), 16 * text.size()) << r.bytesUsed() << " bytes for " << text.size();
    }
    std::string huge = header;
    huge.resize(recording::MaxRecordingBytes + 1, 'p');
    try {
        recording::parseRecording(huge);
        ADD_FAILURE() << "read";
    } catch (const recording::RecordingError& e) {
        EXPECT_EQ(e.line, 0u);
        EXPECT_NE(std::string(e.what()).find("the limit of a recording"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace korvane::testing
