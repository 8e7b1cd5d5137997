// Build-time helper: reads the VGA console fonts (PSF 1 or 2, gzip-compressed) and writes
// a C++ source holding their code page 437 glyphs in 8 x 8 and 8 x 16.
//
//   psf2cpp FONT8.psf.gz FONT16.psf.gz OUTPUT.cpp
//
// Each glyph is found through the font's Unicode table. A character that a font lacks is
// made from the other size, or drawn here; the build fails if one is still missing.
#include <zlib.h>

#include "platform/CodePage437.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The code points a font may use for a character: the PC's own, then look-alikes that some
// fonts map instead.
std::vector<char32_t> codePointsFor(int code) {
    std::vector<char32_t> points{korvane::cp437ToUnicode(static_cast<std::uint8_t>(code))};
    if (code == 7) points.push_back(0x25CF);
    if (code == 249) points.push_back(0x00B7);
    if (code == 250) points.push_back(0x2219);
    return points;
}

struct Font {
    int height = 0;
    std::vector<std::uint8_t> glyphs;      // height bytes per glyph, 8 pixels wide
    std::map<char32_t, int> glyphForCode;  // from the Unicode table
};

std::vector<std::uint8_t> readGzip(const char* path) {
    gzFile file = gzopen(path, "rb");
    if (!file) throw std::runtime_error(std::string("cannot open ") + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    gzclose(file);
    if (n < 0) throw std::runtime_error(std::string("cannot read ") + path);
    return data;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d.at(at) | d.at(at + 1) << 8 | d.at(at + 2) << 16 | static_cast<std::uint32_t>(d.at(at + 3)) << 24;
}

// Decodes one UTF-8 sequence of a PSF 2 table, with the program's own decoder.
char32_t utf8At(const std::vector<std::uint8_t>& d, std::size_t& at) {
    korvane::Utf8Decoder decoder;
    for (;;) {
        const korvane::Utf8Decoder::Step step = decoder.feed(d.at(at));
        if (step.status == korvane::Utf8Decoder::Outcome::Malformed)
            throw std::runtime_error("malformed UTF-8 in the font's Unicode table");
        ++at;
        if (step.status == korvane::Utf8Decoder::Outcome::Character) return decoder.character();
    }
}

Font readPsf(const char* path) {
    const std::vector<std::uint8_t> d = readGzip(path);
    Font font;
    if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
        const int mode = d[2];
        font.height = d[3];
        const int count = mode & 1 ? 512 : 256;
        font.glyphs.assign(d.begin() + 4, d.begin() + 4 + count * font.height);
        if (mode & 6) {
            std::size_t at = 4 + static_cast<std::size_t>(count) * font.height;
            for (int glyph = 0; glyph < count; ++glyph) {
                bool sequence = false;
                for (;;) {
                    const char32_t v = d.at(at) | d.at(at + 1) << 8;
                    at += 2;
                    if (v == 0xFFFF) break;
                    if (v == 0xFFFE)
                        sequence = true;
                    else if (!sequence)
                        font.glyphForCode.emplace(v, glyph);
                }
            }
        }
    } else if (d.size() > 32 && le32(d, 0) == 0x864AB572) {
        const std::uint32_t headerSize = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
        const std::uint32_t bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
        if (width != 8 || bytes != height) throw std::runtime_error(std::string(path) + ": not 8 pixels wide");
        font.height = static_cast<int>(height);
        font.glyphs.assign(d.begin() + headerSize, d.begin() + headerSize + count * bytes);
        if (flags & 1) {
            std::size_t at = headerSize + count * bytes;
            for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
                bool sequence = false;
                while (d.at(at) != 0xFF) {
                    if (d.at(at) == 0xFE) {
                        sequence = true;
                        ++at;
                        continue;
                    }
                    const char32_t cp = utf8At(d, at);
                    if (!sequence) font.glyphForCode.emplace(cp, static_cast<int>(glyph));
                }
                ++at;
            }
        }
    } else {
        throw std::runtime_error(std::string(path) + ": not a PSF font");
    }
    if (font.height != 8 && font.height != 16) throw std::runtime_error(std::string(path) + ": unexpected height");
    return font;
}

using Glyph = std::vector<std::uint8_t>;

bool lookUp(const Font& font, int code, Glyph& out) {
    if (code == 0) {
        out.assign(font.height, 0);
        return true;
    }
    for (char32_t cp : codePointsFor(code)) {
        auto found = font.glyphForCode.find(cp);
        if (found == font.glyphForCode.end()) continue;
        const auto* g = &font.glyphs[static_cast<std::size_t>(found->second) * font.height];
        out.assign(g, g + font.height);
        return true;
    }
    return false;
}

std::uint8_t mirrored(std::uint8_t bits) {
    std::uint8_t out = 0;
    for (int i = 0; i < 8; ++i)
        out = static_cast<std::uint8_t>(out | ((bits >> i) & 1) << (7 - i));
    return out;
}

// The shapes that are plain geometry, drawn for any height.
bool drawOwn(int code, int height, Glyph& out) {
    out.assign(height, 0);
    const int half = height / 2;
    for (int y = 0; y < height; ++y) {
        switch (code) {
            case 176:
                out[y] = y % 2 ? 0x22 : 0x88;
                break;  // light shade
            case 177:
                out[y] = y % 2 ? 0x55 : 0xAA;
                break;  // medium shade
            case 178:
                out[y] = y % 2 ? 0xDD : 0x77;
                break;  // dark shade
            case 219:
                out[y] = 0xFF;
                break;
            case 220:
                out[y] = y >= half ? 0xFF : 0x00;
                break;
            case 221:
                out[y] = 0xF0;
                break;
            case 222:
                out[y] = 0x0F;
                break;
            case 223:
                out[y] = y < half ? 0xFF : 0x00;
                break;
            case 16:
            case 17: {
                // Solid triangles pointing right (16) and left (17), as tall as the cell allows.
                const int top = height / 8, bottom = height - height / 8;
                const int middle = (top + bottom) / 2;
                if (y < top || y > bottom) break;
                const int reach = 1 + (7 * (middle - std::abs(y - middle))) / std::max(1, middle - top);
                const std::uint8_t bits = static_cast<std::uint8_t>(0xFF << (8 - std::min(8, reach)));
                out[y] = code == 16 ? bits : mirrored(bits);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

Glyph resize(const Glyph& from, int height) {
    Glyph out(height, 0);
    if (static_cast<int>(from.size()) == height) return from;
    if (height > static_cast<int>(from.size())) {
        for (int y = 0; y < height; ++y)
            out[y] = from[y / 2];
    } else {
        for (int y = 0; y < height; ++y)
            out[y] = from[2 * y] | from[2 * y + 1];
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: psf2cpp FONT8.psf.gz FONT16.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    try {
        const Font small = readPsf(argv[1]);
        const Font large = readPsf(argv[2]);
        if (small.height != 8 || large.height != 16) throw std::runtime_error("expected an 8 x 8 and an 8 x 16 font");
        std::array<Glyph, 256> glyphs8, glyphs16;
        for (int code = 0; code < 256; ++code) {
            Glyph a, b;
            const bool haveA = lookUp(small, code, a), haveB = lookUp(large, code, b);
            // Shade and block characters are geometry: when a font lacks one, draw it rather
            // than stretch the other size's pattern.
            if (!haveA && !drawOwn(code, 8, a) && !(haveB && (a = resize(b, 8)).size()))
                throw std::runtime_error("no 8 x 8 glyph for character " + std::to_string(code));
            if (!haveB && !drawOwn(code, 16, b) && !(haveA && (b = resize(a, 16)).size()))
                throw std::runtime_error("no 8 x 16 glyph for character " + std::to_string(code));
            glyphs8[code] = a;
            glyphs16[code] = b;
        }
        std::ofstream out(argv[3]);
        out << "// Generated by tools/psf2cpp from the VGA console fonts; do not edit.\n"
               "#include \"Font.h\"\n\nnamespace korvane {\n\n";
        auto emit = [&](const char* name, const char* type, const std::array<Glyph, 256>& glyphs) {
            out << "const std::array<" << type << ", 256> " << name << " = {{\n";
            for (int code = 0; code < 256; ++code) {
                out << "    {{";
                for (std::size_t y = 0; y < glyphs[code].size(); ++y) {
                    out << (y ? ", " : "") << static_cast<int>(glyphs[code][y]);
                }
                out << "}},  // " << code << "\n";
            }
            out << "}};\n\n";
        };
        emit("font8x8", "Glyph8x8", glyphs8);
        emit("font8x16", "Glyph8x16", glyphs16);
        out << "}  // namespace korvane\n";
        if (!out) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "psf2cpp: %s\n", e.what());
        return 1;
    }
    return 0;
}
