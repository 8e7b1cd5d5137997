// Outside bytes (a file name, a command-line word, a script's token) as a message may show
// them on a terminal: nothing from outside can move the cursor, set a title or ring a bell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

namespace shown {

inline void appendByte(std::string& out, unsigned char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    if (c == '\\') {
        out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
        out.push_back(static_cast<char>(c));
    } else {
        out += "\\x";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
}

// The length of the UTF-8 sequence at `at` when it is a printable character beyond ASCII
// (from U+00A0: the C1 controls are commands to some terminals), else 0.
inline std::size_t printableUtf8(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead >= 0xF5 || at + length > bytes.size()) return 0;
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[at + i]);
        if ((c & 0xC0) != 0x80) return 0;
        point = point << 6 | (c & 0x3F);
    }
    const char32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point < 0xE000)) return 0;
    return length;
}

}  // namespace shown

// Printable ASCII as it is, a backslash doubled (so that \x is never ambiguous), the rest as
// \xHH; at most `limit` bytes, then "..." when there were more.
inline std::string shownBytes(std::string_view bytes, std::size_t limit = 4096) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i)
        shown::appendByte(out, static_cast<unsigned char>(bytes[i]));
    if (bytes.size() > limit) out += "...";
    return out;
}

// As shownBytes, but printable UTF-8 characters are kept: for names a desktop gives in the
// user's language (a pictures folder called "Imágenes"), shown in a title or a terminal.
inline std::string shownText(std::string_view bytes, std::size_t limit = 4096) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size() && i < limit) {
        if (const std::size_t length = shown::printableUtf8(bytes, i); length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            shown::appendByte(out, static_cast<unsigned char>(bytes[i++]));
        }
    }
    if (bytes.size() > i) out += "...";
    return out;
}

}  // namespace korvane
