// The two built-in character sizes and the adapters' colour tables.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/Palette.h"

namespace korvane::testing {
namespace {

// A glyph is a sequence of bytes, one per row with one bit per pixel, so the same count serves
// both heights. A row of 0xF0 adds 4.
template <typename Glyph>
int litPixels(const Glyph& glyph) {
    int n = 0;
    for (std::uint8_t bits : glyph)
        n += std::popcount(bits);
    return n;
}

// Code 32 is the space; 0 and 255 show as a space and a no-break space, so their glyphs must be
// empty too.
bool isBlankCharacter(int code) { return code == 0 || code == 32 || code == 255; }

TEST(Font, EveryCharacterButTheBlanksHasAGlyphInBothSizes) {
    for (int code = 0; code < 256; ++code) {
        if (isBlankCharacter(code)) {
            EXPECT_EQ(litPixels(font8x8[code]), 0) << code;
            EXPECT_EQ(litPixels(font8x16[code]), 0) << code;
        } else {
            EXPECT_GT(litPixels(font8x8[code]), 0) << "8 x 8 glyph of " << code;
            EXPECT_GT(litPixels(font8x16[code]), 0) << "8 x 16 glyph of " << code;
        }
    }
}

// What the program prints: printable ASCII, the shades and the blocks. (The console fonts draw
// some other characters, the double box lines for instance, with look-alikes of the single ones.)
TEST(Font, PrintedCharactersHaveGlyphsOfTheirOwn) {
    // Code 32 is left out because it is blank. The list holds 94 ASCII characters and 8 shades and
    // blocks.
    std::vector<int> printed;
    for (int code = 33; code < 127; ++code)
        printed.push_back(code);
    for (int code : {176, 177, 178, 219, 220, 221, 222, 223})
        printed.push_back(code);
    std::set<Glyph8x16> seen16;
    std::set<Glyph8x8> seen8;
    for (int code : printed) {
        // insert() gives false in second when an equal glyph is already in the set. The message
        // names the later of the two codes, and glyphs are compared only within one size.
        EXPECT_TRUE(seen16.insert(font8x16[code]).second) << "8 x 16 glyph of " << code << " repeats another";
        EXPECT_TRUE(seen8.insert(font8x8[code]).second) << "8 x 8 glyph of " << code << " repeats another";
    }
}

// Block characters: which quarter rows and half columns are lit.
struct BlockCase {
    const char* name;
    int code;
    // A pixel is lit only where both its row half and its column half are on. That is why the
    // lower half block sets left and right as well as bottom.
    bool top, bottom, left, right;
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class Block : public ::testing::TestWithParam<BlockCase> {};

template <typename Glyph>
void expectBlock(const Glyph& glyph, const BlockCase& c) {
    const int height = static_cast<int>(glyph.size());
    for (int y = 0; y < height; ++y) {
        const bool rowLit = y < height / 2 ? c.top : c.bottom;
        // The high four bits are the left half of the cell. The left half block gives 0xF0 in each
        // row; the lower half block gives 0x00 in the top rows and 0xFF in the bottom ones.
        const std::uint8_t expected =
            !rowLit ? 0 : static_cast<std::uint8_t>((c.left ? 0xF0 : 0) | (c.right ? 0x0F : 0));
        EXPECT_EQ(glyph[y], expected) << "character " << c.code << ", height " << height << ", row " << y;
    }
}

TEST_P(Block, LooksLikeItsShapeInBothSizes) {
    expectBlock(font8x8[GetParam().code], GetParam());
    expectBlock(font8x16[GetParam().code], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Font, Block,
                         ::testing::Values(BlockCase{"Full219", 219, true, true, true, true},
                                           BlockCase{"LowerHalf220", 220, false, true, true, true},
                                           BlockCase{"LeftHalf221", 221, true, true, true, false},
                                           BlockCase{"RightHalf222", 222, true, true, false, true},
                                           BlockCase{"UpperHalf223", 223, true, false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The shades: a quarter, a half and three quarters of the cell lit, spread over every row.
struct ShadeCase {
    const char* name;
    int code;
    int percent;
    friend void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }
};

class Shade : public ::testing::TestWithParam<ShadeCase> {};

// The limits are whole pixels in disguise. For the cell, 6.5 percent allows 4 pixels of 64 or 8 of
// 128, so a light 8 x 8 shade may have 12 to 20 lit. For a pair of rows, 13 percent allows 2
// pixels of 16, so a light pair may have 2 to 6.
template <typename Glyph>
void expectShade(const Glyph& glyph, const ShadeCase& c) {
    const int total = static_cast<int>(glyph.size()) * 8;
    EXPECT_NEAR(100.0 * litPixels(glyph) / total, c.percent, 6.5) << "character " << c.code;
    // Rows are judged in pairs, so two neighbouring rows may differ as long as together they are
    // near the shade. Both heights are even, so no row is left over.
    for (std::size_t y = 0; y + 1 < glyph.size(); y += 2) {
        const int pair = std::popcount(glyph[y]) + std::popcount(glyph[y + 1]);
        EXPECT_NEAR(100.0 * pair / 16, c.percent, 13) << "character " << c.code << " rows " << y << "-" << y + 1;
    }
}

TEST_P(Shade, IsAnEvenShadeInBothSizes) {
    expectShade(font8x8[GetParam().code], GetParam());
    expectShade(font8x16[GetParam().code], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Font, Shade,
                         ::testing::Values(ShadeCase{"Light176", 176, 25}, ShadeCase{"Medium177", 177, 50},
                                           ShadeCase{"Dark178", 178, 75}),
                         [](const auto& p) { return std::string(p.param.name); });

struct StandardColour {
    int index;
    Rgb rgb;
};

// Bit 2 of the index gives red, bit 1 green and bit 0 blue, each at 0xAA, and bit 3 adds 0x55 to
// all three. Colour 12 is 8 + 4, hence FF 55 55. Colour 6 breaks the pattern: its green is 0x55
// instead of 0xAA, which makes it brown.
constexpr StandardColour standardSixteen[] = {
    {0, {0x00, 0x00, 0x00}},  {1, {0x00, 0x00, 0xAA}},  {2, {0x00, 0xAA, 0x00}},  {3, {0x00, 0xAA, 0xAA}},
    {4, {0xAA, 0x00, 0x00}},  {5, {0xAA, 0x00, 0xAA}},  {6, {0xAA, 0x55, 0x00}},  {7, {0xAA, 0xAA, 0xAA}},
    {8, {0x55, 0x55, 0x55}},  {9, {0x55, 0x55, 0xFF}},  {10, {0x55, 0xFF, 0x55}}, {11, {0x55, 0xFF, 0xFF}},
    {12, {0xFF, 0x55, 0x55}}, {13, {0xFF, 0x55, 0xFF}}, {14, {0xFF, 0xFF, 0x55}}, {15, {0xFF, 0xFF, 0xFF}},
};

TEST(Palette, EveryModeHasTheSixteenStandardColours) {
    for (ScreenMode mode : {ScreenMode::Text80, ScreenMode::Ega16, ScreenMode::Vga256}) {
        const PaletteTable& table = paletteFor(mode);
        for (const StandardColour& c : standardSixteen) {
            const Rgb& got = table[c.index];
            // The parts are cast to int so that the message shows numbers and not characters.
            EXPECT_TRUE(got == c.rgb) << "mode " << static_cast<int>(mode) << " colour " << c.index << " is "
                                      << int(got.r) << "," << int(got.g) << "," << int(got.b);
        }
    }
    EXPECT_EQ(paletteSize(ScreenMode::Text80), 16);
    EXPECT_EQ(paletteSize(ScreenMode::Ega16), 16);
    EXPECT_EQ(paletteSize(ScreenMode::Vga256), 256);
}

TEST(Palette, VgaEntries16To31AreTheGreyRamp) {
    // 6-bit DAC levels, each L * 255 / 63 rounded to the nearest for 8 bits.
    constexpr int levels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Level 17 gives 17 * 255 / 63 = 68.81, so 69, and level 63 gives exactly 255. Shifting left
    // by two bits instead would give 68 and 252.
    constexpr int eightBit[16] = {0, 20, 32, 45, 57, 69, 81, 97, 113, 130, 146, 162, 182, 202, 227, 255};
    const PaletteTable& vga = paletteFor(ScreenMode::Vga256);
    for (int i = 0; i < 16; ++i) {
        const int level = static_cast<int>(std::lround(levels[i] * 255.0 / 63.0));
        // This checks the two lists against each other before the palette is looked at, so a slip
        // in either one stops the test here.
        ASSERT_EQ(level, eightBit[i]);
        EXPECT_TRUE((vga[16 + i] == Rgb{static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level),
                                        static_cast<std::uint8_t>(level)}))
            << "entry " << 16 + i << " is " << int(vga[16 + i].r) << "," << int(vga[16 + i].g) << ","
            << int(vga[16 + i].b);
    }
}

// The table can be indexed up to 255 in this mode too, though paletteSize gives 16; the entries
// past the sixteenth must be black.
TEST(Palette, EgaHasNothingBeyondSixteen) {
    const PaletteTable& ega = paletteFor(ScreenMode::Ega16);
    for (int i = 16; i < 256; ++i)
        ASSERT_TRUE((ega[i] == Rgb{0, 0, 0})) << i;
}

}  // namespace
}  // namespace korvane::testing
