// The sixel and kitty images the host writes, decoded again and compared pixel by pixel with
// the screen's palette: the legend and boards in both adapters, with colours 9/12 and 0/15.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "support/AllocationCount.h"
#include "support/HeadlessRun.h"
#include "terminal/Geometry.h"
#include "terminal/ImageEncoders.h"

namespace korvane::terminal {
namespace {

// Leaves the position on the first character that is not a digit, so callers step over the
// separator themselves. Without any digit it returns 0 and does not move.
int readNumber(const std::string& s, std::size_t& at) {
    int n = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
        n = n * 10 + (s[at++] - '0');
    return n;
}

// A sixel image as register numbers (-1 where no bit was set), and its register colours in
// per cent.
struct SixelImage {
    int width = 0, height = 0;
    // Row by row, so pixel x,y is at y * width + x.
    std::vector<int> pixels;
    std::map<int, std::array<int, 3>> registers;
    bool transparentBackground = false;
};

// Reads the parameters up to the q, then the raster attributes, whose last two numbers size the
// picture, then the data up to the closing escape. Anything the encoder draws outside that size or
// draws twice is reported as a test failure.
SixelImage decodeSixels(const std::string& s) {
    SixelImage image;
    std::size_t at = s.find("\x1bP");
    EXPECT_NE(at, std::string::npos);
    at += 2;
    const std::size_t q = s.find('q', at);
    // The middle parameter 1 asks the terminal to leave pixels without a set bit as they are.
    image.transparentBackground = s.substr(at, q - at) == "0;1;0";
    at = q + 1;
    EXPECT_EQ(s[at], '"');
    ++at;
    // This number and the next are the pixel's aspect ratio, which does not matter here and is
    // only stepped over.
    readNumber(s, at);
    ++at;
    readNumber(s, at);
    ++at;
    image.width = readNumber(s, at);
    ++at;
    image.height = readNumber(s, at);
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), -1);
    // The band is the pixel row at the top of the current strip of six, not a strip number.
    int x = 0, band = 0, colour = 0;
    while (at < s.size() && s[at] != '\x1b') {
        const char c = s[at];
        int repeat = 1;
        if (c == '#') {
            ++at;
            const int number = readNumber(s, at);
            // As xterm reads it: a register given a colour is not chosen by that.
            if (s[at] != ';') colour = number;
            if (s[at] == ';') {
                // The definition is read with its own position, which becomes the main one once
                // the three components are in, so that the loop goes on right behind the last of
                // them.
                std::size_t p = at + 1;
                EXPECT_EQ(readNumber(s, p), 2);  // RGB
                std::array<int, 3> rgb{};
                for (int& v : rgb) {
                    ++p;
                    v = readNumber(s, p);
                }
                image.registers[number] = rgb;
                at = p;
            }
            continue;
        }
        // Back to the left edge within the same strip, which lets the next colour fill in pixels
        // that the earlier ones left open.
        if (c == '$') {
            x = 0;
            ++at;
            continue;
        }
        if (c == '-') {
            x = 0;
            band += 6;
            ++at;
            continue;
        }
        // A repeat count comes before the character it applies to: !12~ is twelve columns of six
        // set pixels.
        if (c == '!') {
            ++at;
            repeat = readNumber(s, at);
        }
        // The characters from ? to ~ carry 0 to 63, with the lowest bit as the top pixel: B is 3,
        // the upper two rows of the strip.
        const int bits = s[at] - '?';
        EXPECT_TRUE(bits >= 0 && bits < 64) << "bad sixel character at " << at;
        for (int r = 0; r < repeat; ++r, ++x) {
            for (int k = 0; k < 6; ++k) {
                if (!(bits >> k & 1)) continue;
                const int y = band + k;
                EXPECT_LT(y, image.height);
                EXPECT_LT(x, image.width);
                // The expectations above report a stray pixel but do not stop the test, so this
                // condition keeps the write inside the vector.
                if (y < image.height && x < image.width) {
                    int& pixel = image.pixels[static_cast<std::size_t>(y * image.width + x)];
                    // Still -1 means untouched: each pixel may be drawn in one colour only, even
                    // where several passes cross the same strip.
                    EXPECT_EQ(pixel, -1) << "pixel " << x << "," << y << " set twice";
                    pixel = colour;
                }
            }
        }
        ++at;
    }
    EXPECT_EQ(s.substr(at, 2), "\x1b\\");
    return image;
}

// Six bits come in with each character and a byte goes out as soon as eight are waiting: four
// characters leave 6, 4, 2 and 0 bits over and yield three bytes. Padding ends the text.
std::string decodeBase64(const std::string& text) {
    std::string out;
    int bits = 0, value = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const auto v = alphabet.find(c);
        EXPECT_NE(v, std::string::npos);
        value = value << 6 | static_cast<int>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// A kitty image: its keys from the first chunk and the RGB bytes of all chunks.
struct KittyImage {
    std::map<std::string, std::string> keys;
    // Holds the joined payload, still compressed, until the last step of the decoding replaces it
    // with the pixels.
    std::string rgb;
    bool deletedFirst = false;
};

// Walks from one graphics command to the next until a chunk says that no more follow, collecting
// keys and payload, and inflates at the end because the compressed stream runs across the chunks.
KittyImage decodeKitty(const std::string& s) {
    KittyImage image;
    std::size_t at = 0;
    bool more = true;
    while (more) {
        at = s.find("\x1b_G", at);
        // Without another command the search would start over from the wrong place, so the missing
        // end is reported and the loop left.
        if (at == std::string::npos) {
            ADD_FAILURE() << "the image ends without m=0";
            break;
        }
        at += 3;
        const std::size_t end = s.find("\x1b\\", at);
        const std::string body = s.substr(at, end - at);
        at = end + 2;
        const std::size_t semicolon = body.find(';');
        const std::string control = body.substr(0, semicolon);
        // A delete command carries no pixels and must be passed over before the m key is looked
        // at: lacking one, it would count as the last chunk and end the loop ahead of the image.
        if (control.find("a=d") == 0) {
            image.deletedFirst = true;
            continue;
        }
        std::map<std::string, std::string> keys;
        for (std::size_t p = 0; p < control.size();) {
            // The last pair has no comma after it; cutting the search result to the length makes
            // it end there and moves p past the end.
            const std::size_t comma = std::min(control.find(',', p), control.size());
            const std::string pair = control.substr(p, comma - p);
            keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            p = comma + 1;
        }
        // Only the first chunk describes the image, so the keys of later ones must not replace it.
        if (image.keys.empty()) image.keys = keys;
        more = keys["m"] == "1";
        // Each chunk is decoded by itself and bits left at its end are dropped, so a chunk has to
        // break between whole groups of four characters.
        image.rgb += decodeBase64(body.substr(semicolon + 1));
    }
    if (image.keys["o"] == "z") {
        std::string raw(static_cast<std::size_t>(std::stoi(image.keys["s"]) * std::stoi(image.keys["v"]) * 3), '\0');
        // Goes in as the room available and comes back as the bytes written, which is why it is
        // compared below: a stream that is too short would otherwise pass as black pixels.
        uLongf size = static_cast<uLongf>(raw.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                             reinterpret_cast<const Bytef*>(image.rgb.data()), static_cast<uLong>(image.rgb.size())),
                  Z_OK);
        EXPECT_EQ(size, raw.size());
        image.rgb = raw;
    }
    return image;
}

struct Screenshot {
    const char* name;
    const char* script;
};

class ImageTest : public ::testing::TestWithParam<Screenshot> {
  protected:
    // Plays the keys of the script and takes the screen they lead to. A script that ends on a
    // screen of another width stops here, before any picture is compared.
    void SetUp() override {
        run = korvane::testing::runProgram(GetParam().script);
        frame = run->screen().frame();
        ASSERT_EQ(frame.width, 320);
    }
    // Kept for the whole test beside the frame, which reaches its palette through a pointer.
    std::unique_ptr<korvane::testing::ProgramRun> run;
    IndexedFrame frame;
};

// 4:3 pictures of a few sizes, one of them smaller than the screen.
const std::vector<std::pair<int, int>> pictureSizes{{640, 480}, {1000, 750}, {300, 225}};

TEST_P(ImageTest, SixelsCarryThePaletteIndicesExactly) {
    for (const auto& [width, height] : pictureSizes) {
        IndexedPicture picture;
        picture.configure(frame.width, frame.height, width, height);
        std::string out;
        appendSixels(picture, frame, CursorOverlay{}, 0, height, out);
        const SixelImage image = decodeSixels(out);
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        EXPECT_TRUE(image.transparentBackground);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The source pixel under the middle of the picture's pixel. At 640 wide, x = 1
                // gives 3 * 320 / 1280 = 0 and x = 2 gives 5 * 320 / 1280 = 1, so each column
                // appears twice; at 300 wide some are left out.
                const int sx = (2 * x + 1) * frame.width / (2 * width), sy = (2 * y + 1) * frame.height / (2 * height);
                // An unset pixel is -1 and matches no index, so this also shows that the image
                // covers its whole area.
                ASSERT_EQ(image.pixels[static_cast<std::size_t>(y * width + x)], frame.indices[sy * frame.width + sx])
                    << width << "x" << height << " at " << x << "," << y;
            }
        }
        // Each register used holds its palette colour, to the per cent the format carries.
        for (const auto& [index, rgb] : image.registers) {
            const Rgb colour = (*frame.palette)[static_cast<std::size_t>(index)];
            // Adding 127 before the division rounds to the nearest per cent: 170 gives 17127 / 255
            // = 67.
            EXPECT_EQ(rgb, (std::array<int, 3>{(colour.r * 100 + 127) / 255, (colour.g * 100 + 127) / 255,
                                               (colour.b * 100 + 127) / 255}))
                << "register " << index;
        }
    }
}

TEST_P(ImageTest, KittyImagesAreThePalettesColours) {
    for (const auto& [width, height] : pictureSizes) {
        IndexedPicture picture;
        picture.configure(frame.width, frame.height, width, height);
        std::string out;
        appendKitty(picture, frame, CursorOverlay{}, 0, height, 80, 30, 1, out);
        const KittyImage image = decodeKitty(out);
        EXPECT_TRUE(image.deletedFirst);
        auto keys = image.keys;
        EXPECT_EQ(keys["f"], "24");
        EXPECT_EQ(keys["o"], "z");
        EXPECT_EQ(keys["q"], "2");  // no reply that would arrive as keys
        EXPECT_EQ(keys["s"], std::to_string(width));
        EXPECT_EQ(keys["v"], std::to_string(height));
        // Stops the test on a wrong length, since the loop below reads three bytes for every pixel
        // without checking.
        ASSERT_EQ(image.rgb.size(), static_cast<std::size_t>(width * height * 3));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int sx = (2 * x + 1) * frame.width / (2 * width), sy = (2 * y + 1) * frame.height / (2 * height);
                const Rgb colour = (*frame.palette)[frame.indices[sy * frame.width + sx]];
                // Read as unsigned, because a plain char may be signed and would turn 170 into a
                // negative number.
                const auto* p =
                    reinterpret_cast<const unsigned char*>(&image.rgb[static_cast<std::size_t>(y * width + x) * 3]);
                // The extra parentheses keep the commas inside the braces from splitting the
                // macro's arguments.
                ASSERT_EQ((Rgb{p[0], p[1], p[2]}), colour) << width << "x" << height << " at " << x << "," << y;
            }
        }
    }
}

// The names become part of the test names, for which the framework takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Screens, ImageTest,
                         ::testing::Values(Screenshot{"legend_ega", "Space \"1\""},
                                           Screenshot{"legend_vga", "Space \"2\""},
                                           Screenshot{"board_ega_9_12", "Space \"1\" \"9\" Enter \"12\" Enter \"2\""},
                                           Screenshot{"board_vga_9_12", "Space \"2\" \"9\" Enter \"12\" Enter \"2\""},
                                           Screenshot{"board_ega_0_15", "Space \"1\" \"0\" Enter \"15\" Enter \"2\""},
                                           Screenshot{"board_vga_0_15", "Space \"2\" \"0\" Enter \"15\" Enter \"2\""}),
                         [](const auto& screen) { return std::string(screen.param.name); });

// The EGA screen framed in light red: every row has the colour at both of its ends.
struct FramedScreen {
    // The border lies on the outermost pixels, 0 to 319 and 0 to 199, and the frame is taken only
    // after it is drawn.
    FramedScreen() {
        screen.setMode(ScreenMode::Ega16);
        screen.drawBox(0, 0, 319, 199, 12);
        frame = screen.frame();
    }
    Screen screen;
    IndexedFrame frame;
};

// A band of rows, as a small change sends it: only those rows, the cursor drawn in.
TEST(SixelBand, OnlyTheBandWithTheCursor) {
    const FramedScreen framed;
    const IndexedFrame& frame = framed.frame;
    IndexedPicture picture;
    picture.configure(320, 200, 640, 400);
    CursorOverlay cursor;
    cursor.visible = true;
    cursor.x = 10;
    cursor.y = 100;
    cursor.width = 8;
    cursor.height = 2;
    cursor.colour = 15;
    // Source rows 100 and 101, twice as high.
    const int first = 200, last = 204;
    std::string out;
    appendSixels(picture, frame, cursor, first, last, out);
    const SixelImage image = decodeSixels(out);
    ASSERT_EQ(image.height, 4);
    for (int x = 0; x < 640; ++x) {
        // Everything is twice as wide as on the screen: the one-pixel border covers 0, 1, 638 and
        // 639, and the cursor's columns 10 to 17 cover 20 to 35.
        const int expected = x < 2 || x >= 638 ? 12 : x >= 20 && x < 36 ? 15 : 0;
        EXPECT_EQ(image.pixels[static_cast<std::size_t>(x)], expected) << x;
    }
    // Border, cursor and background are all the colours in the band, so no other register may be
    // defined.
    EXPECT_EQ(image.registers.size(), 3u);
}

// The encoders keep their buffers with the picture, and zlib its working memory: once a
// frame of a size has been sent, the next one of that size allocates nothing.
TEST_P(ImageTest, AFrameOnceTheBuffersHaveGrownAllocatesNothing) {
    IndexedPicture picture;
    picture.configure(frame.width, frame.height, 1000, 750);
    std::string out;
    // The first round lets the buffers and the output string grow; only the second is measured.
    // The count is taken after the string is cleared and covers both encoders together.
    for (int round = 0; round < 2; ++round) {
        out.clear();
        const std::size_t before = korvane::testing::allocationCount();
        appendSixels(picture, frame, CursorOverlay{}, 0, 750, out);
        appendKitty(picture, frame, CursorOverlay{}, 0, 750, 80, 30, 1, out);
        if (round == 1) {
            EXPECT_EQ(korvane::testing::allocationCount() - before, 0u) << "allocations in a second frame";
        }
    }
}

// However large the terminal says it is, an image, and each encoding of it, is no larger
// than the cap.
TEST(ImageSize, AHugePictureIsCutToTheCap) {
    const FramedScreen framed;
    const IndexedFrame& frame = framed.frame;
    IndexedPicture picture;
    // The height is the 65535 rows of 327 pixels that such a terminal could claim, which still
    // fits an int; the width is the largest int there is.
    picture.configure(320, 200, std::numeric_limits<int>::max(), 65535 * 327);
    ASSERT_EQ(picture.width(), MaxImageWidth);
    ASSERT_EQ(picture.height(), MaxImageHeight);
    std::string out;
    // The end row is far beyond the picture as well and must be cut to its height, or the encoder
    // would read on past the last row.
    appendSixels(picture, frame, CursorOverlay{}, 0, std::numeric_limits<int>::max(), out);
    const SixelImage image = decodeSixels(out);
    EXPECT_EQ(image.width, MaxImageWidth);
    EXPECT_EQ(image.height, MaxImageHeight);
    out.clear();
    appendKitty(picture, frame, CursorOverlay{}, 0, std::numeric_limits<int>::max(), 65535, 65535, 1, out);
    const KittyImage kitty = decodeKitty(out);
    EXPECT_EQ(kitty.keys.at("s"), std::to_string(MaxImageWidth));
    EXPECT_EQ(kitty.keys.at("v"), std::to_string(MaxImageHeight));
    // The first factor is widened so that the whole product is computed as a size_t.
    EXPECT_EQ(kitty.rgb.size(), static_cast<std::size_t>(MaxImageWidth) * MaxImageHeight * 3);
}

}  // namespace
}  // namespace korvane::terminal
