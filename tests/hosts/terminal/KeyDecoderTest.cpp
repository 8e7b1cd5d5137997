// The terminal's bytes as keys: one table of byte strings with the quiet gaps between them,
// then the requests and mouse presses that are no keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/KeyDecoder.h"

namespace korvane::terminal {
namespace {

// Empties the queue as it reads and keeps the order in which pop hands the keys out, so a
// comparison with the result checks order and count as well as the keys themselves.
std::vector<KeyValue> drain(KeyQueue& keys) {
    std::vector<KeyValue> out;
    while (!keys.empty())
        out.push_back(keys.pop());
    return out;
}

KeyValue ch(char c) { return KeyValue::character(c); }
// The code is the PC scan code of the key: in the tables below F1 to F10 run from 59 to 68, and
// Alt+x is 45.
KeyValue ext(std::uint8_t code) { return KeyValue::extended(code); }

// Bytes as they arrive: each piece after a quiet gap of so many milliseconds.
struct Piece {
    // Each gap stands by itself and is not a running total: the arrow sent byte by byte has two
    // gaps of 60 ms, 120 in all, and is still one key.
    int gapBefore = 0;
    // A literal turned into a string stops at its first NUL, so a piece that holds one must give
    // its length. A \x escape also swallows every hex digit after it, which is why some literals
    // are cut in two: "\xc3" "a" is two bytes, while "\xc3a" would be one escape too large for a
    // char.
    std::string bytes;
};

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    // The whole expected output in order; an empty list says that the bytes give no key at all.
    std::vector<KeyValue> keys;
};

// Feeds the pieces as the host does, then lets a long quiet pass.
std::vector<KeyValue> decode(const std::vector<Piece>& pieces) {
    // A new decoder for each call, so a sequence left open by one row cannot swallow the first
    // bytes of the next.
    KeyDecoder decoder;
    KeyQueue keys;
    for (const Piece& piece : pieces) {
        // The gap must be reported before the bytes that follow it. With ESC, 100 ms and then "q",
        // quiet() first turns the waiting ESC into Esc and the "q" is a plain letter; in the other
        // order the two would be read together as Alt+q.
        decoder.quiet(piece.gapBefore, keys);
        decoder.feed(piece.bytes, keys);
    }
    // Feeding alone leaves a lone ESC pending, since more bytes might follow, so without this last
    // quiet the rows that end in ESC would miss their Esc.
    decoder.quiet(1000, keys);
    return drain(keys);
}

// Must stay below KeyDecoder::EscapeTimeoutMs, as Quiet must reach it: the tables hold only while
// that limit is above 60 and no more than 100.
constexpr int Slow = 60;                              // an arrow key's bytes over a slow link
// Must also stay below the body limit: ESC [ 1;2, then this gap, then "Q" is still expected to be
// one sequence.
constexpr int Quiet = 100;                            // long enough for a lone ESC to be Esc
// Exactly the limit, to test the boundary: a gap of BodyQuiet ends the sequence, while BodyQuiet -
// 1 still lets it finish.
constexpr int BodyQuiet = KeyDecoder::BodyTimeoutMs;  // long enough to give up a sequence begun

TEST(KeyDecoder, DecodesTheTable) {
    // Some rows are chosen for what a careless decoder would make of them. 4294967299 is 2^32 + 3,
    // so a number wrapped to 32 bits would be 3, and ESC [ 3 ~ is Del. The bytes e0 80 8d are an
    // overlong form of 0x0d and would be Enter if accepted. In ESC [ 1;2C the second number is the
    // modifier: 2 is Shift and leaves the arrow as it is, while 3 (Alt) and 5 (Ctrl) give no key.
    const std::vector<Case> cases{
        {"letters and digits", {{0, "aZ9"}}, {ch('a'), ch('Z'), ch('9')}},
        {"enter is CR", {{0, "\r"}}, {ch(key::Enter)}},
        {"LF counts as enter", {{0, "\n"}}, {ch(key::Enter)}},
        {"DEL is backspace", {{0, "\x7f"}}, {ch(key::Backspace)}},
        {"ctrl-h is backspace", {{0, "\b"}}, {ch(key::Backspace)}},
        {"tab", {{0, "\t"}}, {ch(key::Tab)}},
        {"ctrl-c is a key", {{0, "\x03"}}, {ch(key::CtrlC)}},
        {"NUL is dropped", {{0, std::string("\0a", 2)}}, {ch('a')}},
        {"CSI arrows",
         {{0, "\x1b[A\x1b[B\x1b[C\x1b[D"}},
         {ext(scan::Up), ext(scan::Down), ext(scan::Right), ext(scan::Left)}},
        {"SS3 arrows", {{0, "\x1bOA\x1bOD"}}, {ext(scan::Up), ext(scan::Left)}},
        {"shift keeps the arrow", {{0, "\x1b[1;2C"}}, {ext(scan::Right)}},
        {"home end letters",
         {{0, "\x1b[H\x1b[F\x1bOH\x1bOF"}},
         {ext(scan::Home), ext(scan::End), ext(scan::Home), ext(scan::End)}},
        {"home end tilde",
         {{0, "\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}},
         {ext(scan::Home), ext(scan::End), ext(scan::Home), ext(scan::End)}},
        {"ins del pgup pgdn",
         {{0, "\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}},
         {ext(scan::Ins), ext(scan::Del), ext(scan::PgUp), ext(scan::PgDn)}},
        {"F1-F4 SS3", {{0, "\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {ext(59), ext(60), ext(61), ext(62)}},
        {"F1-F5 tilde", {{0, "\x1b[11~\x1b[15~"}}, {ext(59), ext(63)}},
        {"F6-F10 tilde",
         {{0, "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}},
         {ext(64), ext(65), ext(66), ext(67), ext(68)}},
        {"linux console F1 F5", {{0, "\x1b[[A\x1b[[E"}}, {ext(59), ext(63)}},
        {"F11 F12 have no PC key", {{0, "\x1b[23~\x1b[24~x"}}, {ch('x')}},
        {"utf-8 to cp437", {{0, "\xc3\xa9\xc3\x84\xc2\xa3"}}, {ch('\x82'), ch('\x8e'), ch('\x9c')}},
        {"three-byte utf-8", {{0, "\xe2\x96\x91"}}, {ch('\xb0')}},
        {"utf-8 split across reads", {{0, "\xe2\x96"}, {Slow, "\x92"}}, {ch('\xb1')}},
        {"no cp437 character: dropped",
         {{0,
           "\xe2\x82\xac"
           "a"}},
         {ch('a')}},

        // Esc is only an ESC with nothing after it.
        {"lone esc after quiet", {{0, "\x1b"}}, {ch(key::Esc)}},
        {"esc, quiet, then a letter", {{0, "\x1b"}, {Quiet, "q"}}, {ch(key::Esc), ch('q')}},
        {"two escs are one esc", {{0, "\x1b\x1b"}}, {ch(key::Esc)}},
        {"esc typed twice, slowly", {{0, "\x1b"}, {Quiet, "\x1b"}}, {ch(key::Esc), ch(key::Esc)}},

        // Alt plus a key: a key of the PC's own where it had one, else nothing; never Esc.
        {"alt+enter", {{0, "\x1b\r"}}, {}},
        {"alt+x is the PC's alt+x", {{0, "\x1bx"}}, {ext(45)}},
        {"alt+Q and alt+1",
         {{0,
           "\x1bQ\x1b"
           "1"}},
         {ext(16), ext(120)}},
        {"alt+space", {{0, "\x1b "}}, {}},
        {"alt+backspace", {{0, "\x1b\x7f"}}, {}},
        {"alt+e acute", {{0, "\x1b\xc3\xa9z"}}, {ch('z')}},
        {"alt+arrow", {{0, "\x1b[1;3A"}}, {}},
        {"ctrl+arrow", {{0, "\x1b[1;5C"}}, {}},
        {"esc then a byte in the next read, soon", {{0, "\x1b"}, {Slow, "x"}}, {ext(45)}},

        // A sequence whose bytes come slowly is still one key.
        {"slow arrow", {{0, "\x1b"}, {Slow, "[A"}}, {ext(scan::Up)}},
        {"slow arrow, byte by byte", {{0, "\x1b"}, {Slow, "["}, {Slow, "B"}}, {ext(scan::Down)}},
        {"slow F1", {{0, "\x1bO"}, {Slow, "P"}}, {ext(59)}},

        // Unknown and broken sequences are dropped whole: never Esc, never Enter.
        {"unknown CSI", {{0, "\x1b[?25hq"}}, {ch('q')}},
        {"unknown CSI letter", {{0, "\x1b[5Zq"}}, {ch('q')}},
        {"unknown SS3", {{0, "\x1bOzq"}}, {ch('q')}},
        {"CSI with intermediates", {{0, "\x1b[1 q"}}, {}},
        {"CSI cut off by quiet", {{0, "\x1b["}, {Quiet, "9"}}, {ch('9')}},
        {"SS3 cut off by quiet", {{0, "\x1bO"}, {Quiet, "A"}}, {ch('A')}},
        {"unfinished CSI", {{0, "\x1b[1;"}}, {}},
        {"control inside a sequence", {{0, "\x1b[1\r"}}, {}},
        {"new sequence inside a sequence", {{0, "\x1b[1\x1b[B"}}, {ext(scan::Down)}},
        {"CSI overflow", {{0, "\x1b[99999999999999~x"}}, {ch('x')}},
        {"CSI near 2^32", {{0, "\x1b[4294967299~"}}, {}},
        {"many parameters", {{0, "\x1b[1;1;1;1;1;1;1;1A"}}, {}},
        {"a long run of digits", {{0, "\x1b[" + std::string(100, '1') + "~x"}}, {ch('x')}},
        {"terminal reply string", {{0, "\x1b_Gi=1;OK\x1b\\z"}}, {ch('z')}},
        {"OSC ended by BEL", {{0, "\x1b]11;rgb:0000/0000/0000\x07z"}}, {ch('z')}},
        {"overlong CR", {{0, "\xe0\x80\x8d"}}, {}},
        {"overlong CR after esc", {{0, "\x1b\xe0\x80\x8d"}}, {}},
        {"overlong slash", {{0, "\xc0\xaf"}}, {}},
        {"surrogate", {{0, "\xed\xa0\x80"}}, {}},
        {"C1 control",
         {{0,
           "\xc2\x9b"
           "A"}},
         {ch('A')}},
        {"broken utf-8 keeps the next key",
         {{0,
           "\xc3"
           "a"}},
         {ch('a')}},
        {"stray continuation",
         {{0,
           "\x80\xbf"
           "b"}},
         {ch('b')}},
        {"mouse report is no key", {{0, "\x1b[<0;10;5M\x1b[<0;10;5m"}}, {}},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row by its
    // name.
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.pieces), c.keys) << c.name;
}

// Sequences whose bytes, taken apart, would be game keys (Q quits, P passes, digits choose):
// each is read to its end and gives no key, and the key typed after it still counts.
TEST(KeyDecoder, HostileSequencesGiveNoGameKey) {
    // Every byte is a letter that would count as a key, so a decoder that gave up on a long string
    // part of the way would leave a "Q" in the result.
    const std::string body(5000, 'Q');
    // The "z" that ends many rows shows that the decoder stopped at the right byte: reading one
    // too few would leak a byte of the sequence, and one too many would eat the "z". In ESC [ M,
    // space, "Q", "!" the three bytes after the M are the report, 32, 81 and 33, so button 0,
    // column 49 and row 1, and the "z" after them is typed. Rows in pairs around BodyQuiet show
    // both sides of the timeout: a stalled string swallows its "Q"s, a string given up lets the
    // next letter through.
    const std::vector<Case> cases{
        // SS3 with xterm's modifier, alone or after the key number 1.
        {"shift+F2 as SS3", {{0, "\x1bO2Qz"}}, {ch('z')}},
        {"shift+F1 as SS3", {{0, "\x1bO2Pz"}}, {ch('z')}},
        {"ctrl+F2 as SS3", {{0, "\x1bO5Qz"}}, {ch('z')}},
        {"shift+F2 as SS3 with a key number", {{0, "\x1bO1;2Qz"}}, {ch('z')}},
        {"alt+F4 as SS3 with a key number", {{0, "\x1bO1;3Sz"}}, {ch('z')}},
        {"SS3 with a long number", {{0, "\x1bO99999999Qz"}}, {ch('z')}},
        {"SS3 with three numbers", {{0, "\x1bO1;2;3Qz"}}, {ch('z')}},
        {"SS3 with a key number other than 1", {{0, "\x1bO5;2Qz"}}, {ch('z')}},
        {"SS3 modifier split across reads", {{0, "\x1bO"}, {Slow, "2"}, {Slow, "Q"}}, {}},
        {"SS3 modifier stalled over a slow link", {{0, "\x1bO2"}, {Quiet, "Q"}}, {}},
        {"SS3 modifier cut off by a long quiet", {{0, "\x1bO2"}, {BodyQuiet, "Q"}}, {ch('Q')}},
        {"shift+up as SS3 is up", {{0, "\x1bO2A"}}, {ext(scan::Up)}},
        {"ctrl+right as SS3", {{0, "\x1bO5Cz"}}, {ch('z')}},
        // The same keys in their CSI forms: Shift made an F key a key of its own.
        {"shift+F2 as CSI", {{0, "\x1b[1;2Qz"}}, {ch('z')}},
        {"shift+F5 as CSI tilde", {{0, "\x1b[15;2~z"}}, {ch('z')}},
        {"shift+del is del", {{0, "\x1b[3;2~"}}, {ext(scan::Del)}},
        {"CSI stalled after its numbers", {{0, "\x1b[1;2"}, {Quiet, "Qz"}}, {ch('z')}},
        {"CSI stalled before its final byte is one key", {{0, "\x1b[5"}, {BodyQuiet - 1, "~"}}, {ext(scan::PgUp)}},
        {"SGR press stalled", {{0, "\x1b[<0;49"}, {Quiet, ";5Mz"}}, {ch('z')}},

        // X10 mouse reports: button, column and row, each plus 32. Column 49 is "Q", columns
        // 17 to 26 are digits, row 16 is "0".
        {"X10 press in column 49", {{0, "\x1b[M Q!z"}}, {ch('z')}},
        {"X10 press on digits", {{0, "\x1b[M 12\x1b[M :0"}}, {}},
        {"X10 release", {{0, "\x1b[M#Q!z"}}, {ch('z')}},
        {"X10 wheel", {{0, "\x1b[M`QQ"}}, {}},
        {"X10 cell numbers that are ESC and CR", {{0, "\x1b[M \x1b\r"}}, {}},
        {"X10 cell beyond ASCII", {{0, "\x1b[M \xc3\xa9z"}}, {ch('z')}},
        {"X10 report split across reads", {{0, "\x1b[M"}, {Slow, " "}, {Slow, "QQ"}}, {}},
        {"X10 report stalled over a slow link", {{0, "\x1b[M"}, {Quiet, " Q"}, {Quiet, "Qz"}}, {ch('z')}},
        {"X10 report cut off by a long quiet", {{0, "\x1b[M Q"}, {BodyQuiet, "Q"}}, {ch('Q')}},

        // Strings of the terminal's, whatever their length, are dropped whole.
        {"DCS reply", {{0, "\x1bP1$r0m\x1b\\z"}}, {ch('z')}},
        {"long DCS", {{0, "\x1bP" + body + "\x1b\\z"}}, {ch('z')}},
        {"long OSC ended by BEL", {{0, "\x1b]0;" + body + "\x07z"}}, {ch('z')}},
        {"long APC", {{0, "\x1b_G" + body + "\x1b\\z"}}, {ch('z')}},
        {"PM", {{0, "\x1b^" + body + "\x1b\\z"}}, {ch('z')}},
        {"SOS", {{0, "\x1bX" + body + "\x1b\\z"}}, {ch('z')}},
        {"DCS in many reads", {{0, "\x1bP"}, {Slow, body}, {Slow, body}, {Slow, "\x1b"}, {Slow, "\\z"}}, {ch('z')}},
        {"string with controls and UTF-8", {{0, "\x1b]2;\r\n\x03\xc3\xa9\x1a\x07z"}}, {ch('z')}},
        {"string broken off by a key sequence", {{0, "\x1bPQQ\x1b[A"}}, {ext(scan::Up)}},
        {"string stalled half-way", {{0, "\x1bPQQ"}, {Quiet, "QQ\x1b\\z"}}, {ch('z')}},
        {"OSC stalled before its BEL", {{0, "\x1b]0;QQ"}, {BodyQuiet - 1, "Q\x07z"}}, {ch('z')}},
        {"string stalled in its ST", {{0, "\x1b_GQQ\x1b"}, {Quiet, "\\z"}}, {ch('z')}},
        {"string cut off by a long quiet", {{0, "\x1bPQQ"}, {BodyQuiet, "q"}}, {ch('q')}},
        {"introducer alone is alt+shift+P", {{0, "\x1bP"}, {Quiet, "q"}}, {ch('q')}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.pieces), c.keys) << c.name;
}

// A string a megabyte long keeps the decoder waiting for its end, and then nothing else.
TEST(KeyDecoder, StringOfAnyLengthEndsAtItsTerminator) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\x1b]", keys);
    const std::string chunk(4096, 'q');
    // 256 chunks of 4096 bytes make 1048576 bytes.
    for (int i = 0; i < 256; ++i) {
        decoder.feed(chunk, keys);
        // ASSERT and not EXPECT: once the string has ended too soon, the remaining chunks would be
        // read as typed letters and the same failure would repeat up to 256 times.
        ASSERT_TRUE(decoder.pending()) << "after " << (i + 1) * chunk.size() << " bytes";
    }
    decoder.feed("\x07", keys);
    EXPECT_FALSE(decoder.pending());
    // Not one of the letters in the string may have come through as a key.
    EXPECT_TRUE(keys.empty());
}

TEST(KeyDecoder, WaitsWhileASequenceIsOpen) {
    constexpr int Short = KeyDecoder::EscapeTimeoutMs, Long = KeyDecoder::BodyTimeoutMs;
    struct Open {
        std::string bytes;
        // Whether the decoder still holds an unfinished sequence once the bytes are fed.
        bool pending;
        int limit;  // how long it waits for more
    };
    // A bare introducer such as ESC [, ESC O or ESC P has the short limit, because a person can
    // type the same bytes with Alt; one more byte of a body brings the long one, and so does ESC [
    // M. A new ESC inside a CSI starts afresh and is short again, but inside a string it may be
    // the start of the terminator and stays long. Half a UTF-8 character does not count as
    // pending, though the next read can still complete it, unless an ESC came before it.
    const std::vector<Open> cases{
        {"\x1b", true, Short},          {"\x1b[", true, Short},     {"\x1b[1;", true, Long},
        {"\x1bO", true, Short},         {"\x1bO2", true, Long},     {"\x1b[M", true, Long},
        {"\x1b[M Q", true, Long},       {"\x1bP", true, Short},     {"\x1b]", true, Short},
        {"\x1b[<", true, Long},         {"\x1b[[", true, Long},     {"\x1b[1\x1b", true, Short},
        {"\x1b\xc3", true, Short},      {"\x1b_G", true, Long},     {"\x1bPq", true, Long},
        {"\x1b]0;t\x1b", true, Long},   {"\x1b[A", false, Short},   {"a", false, Short},
        {"\x1bx", false, Short},        {"\xe2\x96", false, Short}, {"\x1b[M Q!", false, Short},
        {"\x1bPq\x1b\\", false, Short},
    };
    for (const Open& c : cases) {
        KeyDecoder decoder;
        KeyQueue keys;
        decoder.feed(c.bytes, keys);
        EXPECT_EQ(decoder.pending(), c.pending) << c.bytes;
        // Checked for closed sequences too: with nothing pending the limit is the short one.
        EXPECT_EQ(decoder.quietLimitMs(), c.limit) << c.bytes;
        // The two quiet() calls go from below the limit up to it, since the second closes the
        // sequence: one millisecond less must change nothing, and the limit itself must be enough.
        decoder.quiet(c.limit - 1, keys);
        EXPECT_EQ(decoder.pending(), c.pending) << c.bytes << ": expired too early";
        decoder.quiet(c.limit, keys);
        EXPECT_FALSE(decoder.pending()) << c.bytes;
    }
}

TEST(KeyDecoder, SequenceSplitAtEveryByteIsOneKey) {
    const std::string sequence = "\x1b[21~";
    // The sequence has five bytes, so the split runs from 1 to 4 and neither piece is ever empty.
    // Splits 1 and 2 leave just ESC or ESC [ waiting, under the short limit, which Slow must not
    // reach.
    for (std::size_t split = 1; split < sequence.size(); ++split) {
        EXPECT_EQ(decode({{0, sequence.substr(0, split)}, {Slow, sequence.substr(split)}}),
                  std::vector<KeyValue>{ext(68)})
            << split;
    }
}

TEST(KeyDecoder, CtrlZAndCtrlLAreRequestsNotKeys) {
    KeyDecoder decoder;
    KeyQueue keys;
    // Byte 0x1a is Ctrl-Z and 0x0c, further down, is Ctrl-L; each sets a request in the decoder
    // and puts nothing in the queue.
    decoder.feed("\x1a", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.takeSuspendRequest());
    // Taking a request clears it, so one press of the key is acted on once.
    EXPECT_FALSE(decoder.takeSuspendRequest());
    decoder.feed("\x0c", keys);
    EXPECT_TRUE(keys.empty());
    // Ctrl-L must not raise the suspend request as well.
    EXPECT_FALSE(decoder.takeSuspendRequest());
    EXPECT_TRUE(decoder.takeRepaintRequest());
    EXPECT_FALSE(decoder.takeRepaintRequest());
}

TEST(KeyDecoder, MouseReports) {
    const struct {
        const char* name;
        std::string bytes;
        // Cells are counted from 0 here and from 1 in the reports: "0;10;5" is button 0 at column
        // 10, row 5, and gives {9, 4}. In the X10 form "Q" is 81 - 32 = 49, hence column 48, and
        // the byte 0xff is 255 - 32 = 223, hence 222. No value means that the report is no plain
        // left press, or is incomplete.
        std::optional<CellPress> press;
    } cases[] = {
        {"left press", "\x1b[<0;10;5M", CellPress{9, 4}},
        {"release only", "\x1b[<0;10;5m", std::nullopt},
        {"top left cell", "\x1b[<0;1;1M", CellPress{0, 0}},
        {"the latest press counts", "\x1b[<0;3;3M\x1b[<0;7;2M", CellPress{6, 1}},
        {"right button", "\x1b[<2;10;5M", std::nullopt},
        {"middle button", "\x1b[<1;10;5M", std::nullopt},
        {"wheel", "\x1b[<64;10;5M", std::nullopt},
        {"drag", "\x1b[<32;10;5M", std::nullopt},
        {"with ctrl", "\x1b[<16;10;5M", std::nullopt},
        {"cell zero is no cell", "\x1b[<0;0;5M", std::nullopt},
        {"too few numbers", "\x1b[<0;10M", std::nullopt},
        {"the widest terminal's last cell", "\x1b[<0;65535;65535M", CellPress{65534, 65534}},
        {"huge cell saturates", "\x1b[<0;99999999999;5M", CellPress{KeyDecoder::MaxParameter - 1, 4}},
        {"split across reads", "\x1b[<0;1", std::nullopt},
        // The X10 form: button, column and row, each plus 32.
        {"X10 left press", "\x1b[M Q!", CellPress{48, 0}},
        {"X10 top left cell", "\x1b[M !!", CellPress{0, 0}},
        {"X10 last cell it can number", "\x1b[M \xff\xff", CellPress{222, 222}},
        {"X10 the latest press counts", "\x1b[M !!\x1b[M )&", CellPress{8, 5}},
        {"X10 release", "\x1b[M#Q!", std::nullopt},
        {"X10 right button", "\x1b[M\"Q!", std::nullopt},
        {"X10 with shift", "\x1b[M$Q!", std::nullopt},
        {"X10 wheel", "\x1b[M`Q!", std::nullopt},
        {"X10 cell it could not number", std::string("\x1b[M \x00!", 6), std::nullopt},
        {"X10 report cut short", "\x1b[M Q", std::nullopt},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        KeyQueue keys;
        decoder.feed(c.bytes, keys);
        // Each row is one feed, so where it holds two presses the later one must have replaced the
        // earlier.
        EXPECT_EQ(decoder.takePress(), c.press) << c.name;
        EXPECT_TRUE(keys.empty()) << c.name;
    }
    KeyDecoder decoder;
    KeyQueue keys;
    // The read ends in the middle of a number: "1" and then "2" must join to 12, which gives
    // column 11, and row 3 gives 2.
    decoder.feed("\x1b[<0;1", keys);
    decoder.feed("2;3M", keys);
    EXPECT_EQ(decoder.takePress(), (CellPress{11, 2}));
    // A press is handed out once; after that there is none until another report arrives.
    EXPECT_EQ(decoder.takePress(), std::nullopt);
}

}  // namespace
}  // namespace korvane::terminal
