// The terminal's bytes as keys: every sequence as one table, then the cases that depend on
// timing and on how the bytes arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/KeyDecoder.h"

namespace korvane::terminal {
namespace {

std::vector<KeyValue> drain(KeyQueue& keys) {
    std::vector<KeyValue> out;
    while (!keys.empty())
        out.push_back(keys.pop());
    return out;
}

KeyValue ch(char c) { return KeyValue::character(c); }
KeyValue ext(std::uint8_t code) { return KeyValue::extended(code); }

struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyValue> keys;
    bool stillPending = false;
};

TEST(KeyDecoder, DecodesTheTable) {
    const std::vector<Case> cases{
        {"letters and digits", "aZ9", {ch('a'), ch('Z'), ch('9')}},
        {"enter is CR", "\r", {ch(key::Enter)}},
        {"LF counts as enter", "\n", {ch(key::Enter)}},
        {"DEL is backspace", "\x7f", {ch(key::Backspace)}},
        {"ctrl-h is backspace", "\b", {ch(key::Backspace)}},
        {"tab", "\t", {ch(key::Tab)}},
        {"ctrl-c is a key", "\x03", {ch(key::CtrlC)}},
        {"NUL is dropped", std::string("\0a", 2), {ch('a')}},
        {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(scan::Up), ext(scan::Down), ext(scan::Right), ext(scan::Left)}},
        {"SS3 arrows", "\x1bOA\x1bOD", {ext(scan::Up), ext(scan::Left)}},
        {"modified arrow", "\x1b[1;5C", {ext(scan::Right)}},
        {"home end letters",
         "\x1b[H\x1b[F\x1bOH\x1bOF",
         {ext(scan::Home), ext(scan::End), ext(scan::Home), ext(scan::End)}},
        {"home end tilde",
         "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {ext(scan::Home), ext(scan::End), ext(scan::Home), ext(scan::End)}},
        {"ins del pgup pgdn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {ext(scan::Ins), ext(scan::Del), ext(scan::PgUp), ext(scan::PgDn)}},
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
        {"F1-F5 tilde", "\x1b[11~\x1b[15~", {ext(59), ext(63)}},
        {"F6-F10 tilde", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {ext(64), ext(65), ext(66), ext(67), ext(68)}},
        {"linux console F1 F5", "\x1b[[A\x1b[[E", {ext(59), ext(63)}},
        {"F11 F12 have no PC key", "\x1b[23~\x1b[24~x", {ch('x')}},
        {"unknown CSI swallowed", "\x1b[?25hq", {ch('q')}},
        {"esc then letter", "\x1bq", {ch(key::Esc), ch('q')}},
        {"two escs", "\x1b\x1b", {ch(key::Esc)}, true},
        {"lone esc waits", "\x1b", {}, true},
        {"unfinished CSI waits", "\x1b[1;", {}, true},
        {"utf-8 to cp437", "\xc3\xa9\xc3\x84\xc2\xa3", {ch('\x82'), ch('\x8e'), ch('\x9c')}},
        {"three-byte utf-8", "\xe2\x96\x91", {ch('\xb0')}},
        {"no cp437 character: dropped",
         "\xe2\x82\xac"
         "a",
         {ch('a')}},
        {"broken utf-8 restarts",
         "\xc3"
         "a",
         {ch('a')}},
        {"stray continuation",
         "\x80\xbf"
         "b",
         {ch('b')}},
        {"control inside a sequence", "\x1b[1\r", {ch(key::Enter)}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        KeyQueue keys;
        decoder.feed(c.bytes, keys);
        EXPECT_EQ(drain(keys), c.keys) << c.name;
        EXPECT_EQ(decoder.pending(), c.stillPending) << c.name;
    }
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    const std::string sequence = "\x1b[21~";
    for (std::size_t split = 1; split < sequence.size(); ++split) {
        KeyDecoder decoder;
        KeyQueue keys;
        decoder.feed(sequence.substr(0, split), keys);
        EXPECT_TRUE(keys.empty()) << split;
        EXPECT_TRUE(decoder.pending()) << split;
        decoder.feed(sequence.substr(split), keys);
        EXPECT_EQ(drain(keys), std::vector<KeyValue>{ext(68)}) << split;
        EXPECT_FALSE(decoder.pending());
    }
}

TEST(KeyDecoder, Utf8SplitAcrossReads) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\xe2\x96", keys);
    EXPECT_TRUE(keys.empty());
    decoder.feed("\x92", keys);
    EXPECT_EQ(drain(keys), std::vector<KeyValue>{ch('\xb1')});
}

TEST(KeyDecoder, ExpiredEscIsTheEscKey) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\x1b", keys);
    decoder.expire(keys);
    EXPECT_EQ(drain(keys), std::vector<KeyValue>{ch(key::Esc)});
    EXPECT_FALSE(decoder.pending());
    // After the expiry the next sequence decodes as usual.
    decoder.feed("\x1b[A", keys);
    EXPECT_EQ(drain(keys), std::vector<KeyValue>{ext(scan::Up)});
}

TEST(KeyDecoder, ExpiredHalfSequenceGivesEscAndTheCharacters) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\x1b[", keys);
    decoder.expire(keys);
    EXPECT_EQ(drain(keys), (std::vector<KeyValue>{ch(key::Esc), ch('[')}));
}

TEST(KeyDecoder, OverlongSequenceIsDroppedWithoutOverflow) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\x1b[" + std::string(100, '1') + "~x", keys);
    // The digits after the dropped part are typed text; what matters is no key from the
    // sequence, no crash, and the decoder back to plain bytes.
    const std::vector<KeyValue> got = drain(keys);
    for (const KeyValue& k : got)
        EXPECT_FALSE(k.isExtended());
    EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, CtrlZAsksToSuspendAndIsNoKey) {
    KeyDecoder decoder;
    KeyQueue keys;
    decoder.feed("\x1a", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.takeSuspendRequest());
    EXPECT_FALSE(decoder.takeSuspendRequest());
}

}  // namespace
}  // namespace korvane::terminal
