// The key names that key scripts and recordings share: every name and its key both ways,
// names refused that are no key's, and every key a recording can hold written and read back.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "RecordingFixtures.h"
#include "hosts/headless/KeyScript.h"
#include "recording/Recording.h"

namespace korvane::testing {
namespace {

TEST(KeyNames, EveryNameAndItsKeyRoundTrip) {
    std::set<std::string_view> names;
    std::set<std::tuple<bool, char, std::uint8_t>> keys;
    for (const keynames::NamedKey& named : keynames::NamedKeys) {
        SCOPED_TRACE(std::string(named.name));
        EXPECT_EQ(keynames::keyNamed(named.name), named.key);
        EXPECT_EQ(keynames::keyName(named.key), named.name);
        // One name a key and one key a name, or a round trip would give another.
        EXPECT_TRUE(names.insert(named.name).second);
        EXPECT_TRUE(keys.insert({named.key.isExtended(), named.key.first(), named.key.scanCode()}).second);
    }
}

TEST(KeyNames, RefusesWhatNamesNoKey) {
    // Names are exact: no other case, no blanks, no keys the PC's table lacks, and a single
    // character is the character, not a name.
    for (const char* name :
         {"",      "enter", "ENTER", "Enter ", " Esc",   "F0",     "F11",    "F12",    "Ctrl+c", "Ctrl+",
          "Alt+X", "a",     "1",     " ",      "Escape", "Return", "PageUp", "Insert", "Delete", "Break"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(keynames::keyNamed(name), std::nullopt);
    }
    for (const KeyValue key : {KeyValue::character('a'), KeyValue::character('Q'), KeyValue::character(0),
                               KeyValue::character('\x7f'), KeyValue::extended(scan::F1 + 10)}) {
        SCOPED_TRACE(recording::keyText(key));
        EXPECT_EQ(keynames::keyName(key), std::nullopt);
    }
}

// A recording writes a key by its name, as a quoted character, or as its scan code: every
// one of the 512 keys reads back as itself.
TEST(KeyNames, EveryKeyOfARecordingIsReadBackAsItself) {
    for (int extended = 0; extended < 2; ++extended) {
        for (int code = 0; code < 256; ++code) {
            const KeyValue key = extended ? KeyValue::extended(static_cast<std::uint8_t>(code))
                                          : KeyValue::character(static_cast<char>(code));
            const std::string text = recording::keyText(key);
            SCOPED_TRACE(text);
            const recording::Recording r =
                recording::parseRecording(sealed("korvane-recording 1 korvane 1.0\nw: " + text + "\n"));
            ASSERT_EQ(r.keys.size(), 1u);
            EXPECT_EQ(r.keys[0], key);
        }
    }
}

}  // namespace
}  // namespace korvane::testing
