// libFuzzer target: the terminal's key decoder. The input is cut into reads with quiet gaps
// between them (the first byte of each piece gives the gap and the length). Whatever arrives,
// Enter comes only from a CR or LF byte, Esc only from an ESC byte, no mouse press from
// input without ESC, and after a long quiet nothing waits. The input is also sent as the
// body of a string and as an X10 mouse report: neither may give a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "hosts/terminal/KeyDecoder.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The bytes, in one read, give no key and leave nothing waiting.
void requireNoKeys(const std::string& bytes) {
    korvane::terminal::KeyDecoder decoder;
    korvane::KeyQueue keys;
    decoder.feed(bytes, keys);
    require(keys.empty() && !decoder.pending());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const bool hasLineEnd = all.find_first_of("\r\n") != std::string_view::npos;
    const bool hasEsc = all.find('\x1b') != std::string_view::npos;

    korvane::terminal::KeyDecoder decoder;
    korvane::KeyQueue keys;
    int enters = 0, escs = 0;
    auto drain = [&] {
        while (!keys.empty()) {
            const korvane::KeyValue key = keys.pop();
            if (key.isCharacter(korvane::key::Enter)) ++enters;
            if (key.isCharacter(korvane::key::Esc)) ++escs;
        }
    };
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t control = data[at++];
        // 0 to 140 ms, or long enough for a sequence's body to be given up
        const int gap = (control >> 4) == 15 ? korvane::terminal::KeyDecoder::BodyTimeoutMs : (control >> 4) * 10;
        const std::size_t length = std::min<std::size_t>((control & 0x0F) + 1, size - at);
        decoder.quiet(gap, keys);
        decoder.feed(all.substr(at, length), keys);
        at += length;
        drain();
        if (!hasEsc) require(!decoder.takePress().has_value());
    }
    decoder.quiet(decoder.quietLimitMs(), keys);
    drain();
    require(!decoder.pending());
    if (!hasLineEnd) require(enters == 0);
    if (!hasEsc) require(escs == 0);

    std::string body;
    for (const char c : all)
        if (c != '\x1b' && c != '\x07') body += c;
    requireNoKeys("\x1bP" + body + "\x1b\\");
    if (size >= 3) requireNoKeys("\x1b[M" + std::string(all.substr(0, 3)));
    return 0;
}
