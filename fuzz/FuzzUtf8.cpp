// libFuzzer target: the one UTF-8 decoder of typed text. Every character it gives is a
// Unicode scalar value whose shortest encoding is exactly the bytes it came from (no
// overlong form, no surrogate, nothing beyond U+10FFFF), and the code page 437 text made
// from any input holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/CodePage437.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    korvane::Utf8Decoder decoder;
    std::size_t begin = 0;  // where the character being read started
    for (std::size_t i = 0; i < size;) {
        if (!decoder.pending()) begin = i;
        const korvane::Utf8Decoder::Step step = decoder.feed(data[i]);
        const bool again = step.status == korvane::Utf8Decoder::Outcome::Malformed && step.again;
        require(!again || begin < i);  // only a byte after a started character is fed again
        if (!again) ++i;
        if (step.status != korvane::Utf8Decoder::Outcome::Character) continue;
        const char32_t c = decoder.character();
        require(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
        std::string encoded;
        korvane::appendUtf8(encoded, c);
        require(encoded == all.substr(begin, i - begin));
    }
    for (const char c : korvane::cp437FromUtf8(all)) {
        const auto byte = static_cast<unsigned char>(c);
        require(byte >= 0x20 && byte != 0x7F);
    }
    return 0;
}
