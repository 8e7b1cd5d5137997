// The picture geometry and the sharp scaler shared by the window and the web page.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "common/Scaling.h"

namespace korvane::picture {
namespace {

// Checks the arithmetic that puts a frame on a display: where the picture lies in the window,
// which frame pixel lies under a window point, and how frame pixels are resampled to output
// pixels. The geometry tests run tables of hand-worked sizes. The resampling tests first check the
// weights axisTaps gives one axis, then the pixels a Scaler draws from them. A Scaler is
// configured first; after that scaleRows feeds compose, or render does the job in one pass, and
// both are held against a slow pixel-by-pixel reference. Output buffers start as 0xDEADBEEF, so
// untouched pixels show.
struct LetterboxCase {
    const char* name;
    int width, height;
    PixelRect expected;
};

TEST(Letterbox, FitsTheLargestCentredFourByThreePicture) {
    const LetterboxCase cases[] = {
        {"exact 4:3", 1280, 960, {0, 0, 1280, 960}},
        {"wide bars left and right", 1000, 600, {100, 0, 800, 600}},
        {"tall bars above and below", 800, 900, {0, 150, 800, 600}},
        {"full HD", 1920, 1080, {240, 0, 1440, 1080}},
        {"width rounds to nearest", 1000, 601, {99, 0, 801, 601}},
        {"height rounds to nearest", 1001, 1000, {0, 124, 1001, 751}},
        {"odd bar splits low", 961, 720, {0, 0, 960, 720}},
        {"tiny", 3, 3, {0, 0, 3, 2}},
        {"one pixel", 1, 1, {0, 0, 1, 1}},
        {"no window", 0, 480, {0, 0, 0, 0}},
    };
    for (const LetterboxCase& c : cases) {
        const PixelRect r = letterbox(c.width, c.height);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        // Rounding up must not push the picture past the window: at 1 x 1 the height of 0.75
        // becomes 1, which still fits.
        if (r.width > 0) {
            EXPECT_LE(r.x + r.width, c.width) << c.name;
            EXPECT_LE(r.y + r.height, c.height) << c.name;
        }
    }
}

// One step of scale is 320 x 240, and the frame's width and height come off the available area
// before dividing. With 1024 x 768 and a frame 48 high, 720 rows remain, exactly 3 * 240; a frame
// of 49 leaves 719 and drops the answer to 2. The smaller axis decides, and the result does not go
// below 1, even at 200 x 100 where one step does not fit.
TEST(DefaultWindowScale, IsTheLargestMultipleThatFitsWithTheFrameAndHasNoUpperBound) {
    const struct {
        int width, height, frameWidth, frameHeight, expected;
    } cases[] = {
        {1024, 768, 0, 0, 3},  {1920, 1080, 0, 0, 4}, {3840, 2160, 0, 0, 9},  {7680, 4320, 0, 0, 18},
        {1280, 960, 0, 0, 4},  {1279, 960, 0, 0, 3},  {1280, 959, 0, 0, 3},   {1366, 728, 0, 0, 3},
        {640, 480, 0, 0, 2},   {320, 240, 0, 0, 1},   {200, 100, 0, 0, 1},    {1024, 768, 10, 48, 3},
        {1024, 768, 0, 49, 2}, {1024, 740, 2, 28, 2}, {1920, 1050, 4, 30, 4}, {3840, 2130, 4, 30, 8},
        {1280, 990, 0, 30, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultWindowScale(c.width, c.height, c.frameWidth, c.frameHeight), c.expected)
            << c.width << "x" << c.height << " with a frame of " << c.frameWidth << "x" << c.frameHeight;
    }
}

// Fit::Exact first tries pixels 5k wide and 6k high, then square ones, then the letterbox. A 320 x
// 200 frame at 5:6 needs 1600 x 1200, so 1920 x 1080 is too low for it; square pixels of 5 give
// 1600 x 1000 at (160, 40). A window of 300 x 200 cannot hold even one to one, so the letterbox
// answers with a width of 267 at x 16.
TEST(PlacePicture, ExactPixelsAreWholeNumbersCentredAndSharpIsTheLetterbox) {
    const struct {
        const char* name;
        Fit fit;
        int frameWidth, frameHeight, width, height;
        PixelRect expected;
    } cases[] = {
        {"sharp is the letterbox", Fit::Sharp, 320, 200, 1000, 600, {100, 0, 800, 600}},
        {"5:6 where it fits", Fit::Exact, 320, 200, 1600, 1200, {0, 0, 1600, 1200}},
        {"5:6 with bars", Fit::Exact, 320, 200, 1920, 1200, {160, 0, 1600, 1200}},
        {"10:12 on a large screen", Fit::Exact, 320, 200, 3840, 2400, {320, 0, 3200, 2400}},
        {"square when 5:6 does not fit", Fit::Exact, 320, 200, 1920, 1080, {160, 40, 1600, 1000}},
        {"square 3 in 960 x 720", Fit::Exact, 320, 200, 960, 720, {0, 60, 960, 600}},
        {"text mode square", Fit::Exact, 640, 400, 1920, 1080, {320, 140, 1280, 800}},
        {"text mode 2 in 1280 x 960", Fit::Exact, 640, 400, 1280, 960, {0, 80, 1280, 800}},
        {"one to one", Fit::Exact, 320, 200, 400, 300, {40, 50, 320, 200}},
        {"too small falls back to sharp", Fit::Exact, 320, 200, 300, 200, {16, 0, 267, 200}},
    };
    for (const auto& c : cases) {
        const PixelRect r = placePicture(c.fit, c.frameWidth, c.frameHeight, c.width, c.height);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}

// A point counts from the centre of its display pixel. In the board cell case x lies 105 * 800 /
// 320 = 262 columns into the picture: 262 * 320 / 800 is 104.8 and would truncate to 104, while
// 262.5 * 320 / 800 is 105, the column expected. The right and bottom edges are exclusive, so 899
// is the last column of the 800 wide picture at 100, and 900 is already the bar.
TEST(FramePointAt, InvertsTheScalingOfEveryPictureAndIgnoresTheBars) {
    const PixelRect sharp = letterbox(1000, 600);  // 800 x 600 at x 100
    const PixelRect exact{160, 40, 1600, 1000};    // 5 x 5 display pixels a pixel
    const PixelRect odd = letterbox(1001, 751);    // 1001 x 751: not a whole multiple
    const struct {
        const char* name;
        PixelRect picture;
        int frameWidth, frameHeight, x, y;
        std::optional<FramePoint> expected;
    } cases[] = {
        {"top-left pixel", sharp, 320, 200, 100, 0, FramePoint{0, 0}},
        {"bottom-right pixel", sharp, 320, 200, 899, 599, FramePoint{319, 199}},
        {"left bar", sharp, 320, 200, 99, 300, std::nullopt},
        {"right bar", sharp, 320, 200, 900, 300, std::nullopt},
        {"above the window", sharp, 320, 200, 500, -1, std::nullopt},
        {"below the picture", sharp, 320, 200, 500, 600, std::nullopt},
        {"a board cell's centre", sharp, 320, 200, 100 + 105 * 800 / 320, 87 * 600 / 200, FramePoint{105, 87}},
        {"text mode", sharp, 640, 400, 100 + 400, 300, FramePoint{320, 200}},
        {"exact, first pixel's last display pixel", exact, 320, 200, 164, 44, FramePoint{0, 0}},
        {"exact, second pixel", exact, 320, 200, 165, 45, FramePoint{1, 1}},
        {"exact, top bar", exact, 320, 200, 500, 39, std::nullopt},
        {"exact, last pixel", exact, 320, 200, 1759, 1039, FramePoint{319, 199}},
        {"not a whole multiple, last", odd, 320, 200, 1000, 750, FramePoint{319, 199}},
        {"no picture", PixelRect{}, 320, 200, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = framePointAt(c.picture, c.frameWidth, c.frameHeight, c.x, c.y);
        EXPECT_EQ(got, c.expected) << c.name << ": got "
                                   << (got ? std::to_string(got->x) + "," + std::to_string(got->y) : "nothing");
    }
    // Every display pixel of a whole-multiple picture maps to the frame pixel the scaler drew there.
    for (int x = 0; x < 1600; ++x)
        ASSERT_EQ(framePointAt(exact, 320, 200, 160 + x, 40)->x, x / 5) << x;
}

// How much of each source pixel an axis shows, in 256ths of an output pixel.
std::vector<int> coverage(const AxisTaps& taps, int sourceSize) {
    // Starting from zero makes a source pixel that no tap reads show up as a share of 0.
    std::vector<int> shown(static_cast<std::size_t>(sourceSize), 0);
    for (std::size_t t = 0; t < taps.source.size(); ++t)
        shown[static_cast<std::size_t>(taps.source[t])] += taps.weight[t];
    return shown;
}

// The taps of all outputs lie in one flat list: those of output `out` run from start[out] up to,
// but not including, start[out + 1], and index source and weight alike.
TEST(AxisTaps, EverySourcePixelGetsTheSameShareAndEdgesBlendInOnePixel) {
    const struct {
        int source, target;
    } cases[] = {{320, 1280}, {200, 960}, {400, 960},  {200, 720}, {320, 960},  {640, 960},
                 {200, 600},  {320, 800}, {400, 1080}, {200, 201}, {640, 2880}, {320, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target));
        const AxisTaps taps = axisTaps(c.source, c.target);
        // The extra entry closes the range of the last output, which the loop below reads as
        // start[out + 1].
        ASSERT_EQ(taps.start.size(), static_cast<std::size_t>(c.target) + 1);
        EXPECT_TRUE(taps.atMostTwo);
        int previousFirst = 0;
        for (int out = 0; out < c.target; ++out) {
            const int n = taps.taps(out);
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 2);
            int sum = 0;
            for (int t = taps.start[out]; t < taps.start[out + 1]; ++t)
                sum += taps.weight[t];
            // Weights that add up to 256 leave a flat area unchanged: (p * w + p * (256 - w)) >> 8
            // is p again. A sum of 255 would darken it.
            EXPECT_EQ(sum, 256) << "output " << out;
            const int first = taps.source[taps.start[out]];
            // A blended output lies across one boundary, so its two source pixels must be
            // neighbours, in rising order.
            if (n == 2) {
                EXPECT_EQ(taps.source[taps.start[out] + 1], first + 1) << "output " << out;
            }
            EXPECT_GE(first, previousFirst) << "output " << out;
            previousFirst = first;
        }
        // The outermost source pixels must reach the outermost outputs, or a border line of the
        // picture would be lost.
        EXPECT_EQ(taps.source[taps.start[0]], 0);
        EXPECT_EQ(taps.source.back(), c.source - 1);
        // No row thicker than another: each source pixel covers target/source output pixels,
        // give or take the rounding of the blended ones.
        const double ideal = 256.0 * c.target / c.source;
        for (int share : coverage(taps, c.source))
            EXPECT_NEAR(share, ideal, 2.0);
    }
}

// With a whole factor no output straddles a boundary, so one tap is enough: at factor 3, output 7
// shows source pixel 2.
TEST(AxisTaps, WholeMultiplesAreExactCopies) {
    for (const int factor : {1, 2, 3, 4, 6}) {
        const AxisTaps taps = axisTaps(200, 200 * factor);
        for (int out = 0; out < 200 * factor; ++out) {
            ASSERT_EQ(taps.taps(out), 1) << "factor " << factor << ", output " << out;
            EXPECT_EQ(taps.source[taps.start[out]], out / factor);
        }
    }
}

// Halving still needs just two taps, since each output covers two whole source pixels at 128 each.
TEST(AxisTaps, ShrinkingAveragesSeveralPixels) {
    const AxisTaps taps = axisTaps(640, 320);
    EXPECT_TRUE(taps.atMostTwo);
    for (int out = 0; out < 320; ++out) {
        ASSERT_EQ(taps.taps(out), 2);
        EXPECT_EQ(taps.weight[taps.start[out]], 128);
    }
    // Here an output spans 400 / 120 = 3.33 source pixels, more than two taps can hold. The total
    // of all weights must still be 120 outputs of 256, which is 30720.
    const AxisTaps third = axisTaps(400, 120);
    EXPECT_FALSE(third.atMostTwo);
    const std::vector<int> shown = coverage(third, 400);
    EXPECT_EQ(std::accumulate(shown.begin(), shown.end(), 0), 256 * 120);
}

// A small picture: palette entry i is the colour 0x00RRGGBB with all channels i * 16.
struct ScalerFixture : ::testing::Test {
    // Entry 1 is 0x101010 and entry 9 is 0x909090. Entry 16 wraps round to black, so pictures
    // drawn with this table keep their indices below 16 to stay distinguishable.
    std::uint32_t colours[256];
    ScalerFixture() {
        for (std::uint32_t i = 0; i < 256; ++i)
            colours[i] = ((i * 16) & 0xFF) * 0x010101u;
    }
    // Draws a whole picture by the two passes. scaleRows takes a range of source rows, compose a
    // range of output rows; both ranges exclude their end, and the pitch is counted in pixels.
    std::vector<std::uint32_t> render(Scaler& scaler, const std::vector<std::uint8_t>& picture, int w, int h, int tw,
                                      int th, const CursorOverlay* cursor = nullptr) {
        scaler.configure(w, h, tw, th);
        scaler.scaleRows(picture.data(), colours, cursor, 0, h);
        // The table's colours have a top byte of 0, so the filler cannot be mistaken for a drawn
        // pixel.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(tw) * th, 0xDEADBEEF);
        scaler.compose(out.data(), tw, 0, th);
        return out;
    }
};

TEST_F(ScalerFixture, WholeMultipleRepeatsEachPixel) {
    const std::vector<std::uint8_t> picture{1, 2, 3, 4, 5, 6};  // 3 x 2
    Scaler scaler;
    const auto out = render(scaler, picture, 3, 2, 12, 8);
    // Both axes grow by 4, so x = 7, y = 5 comes from column 1 of row 1: index 1 * 3 + 1 = 4,
    // which holds the value 5.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(out[y * 12 + x], colours[picture[(y / 4) * 3 + x / 4]]) << x << "," << y;
}

TEST_F(ScalerFixture, FractionalScaleBlendsOnlyAtEdges) {
    // Two rows, 1 and 9, shown 5 rows high: each takes 2.5 rows, the middle one is mixed.
    const std::vector<std::uint8_t> picture{1, 9};  // 1 x 2
    Scaler scaler;
    const auto out = render(scaler, picture, 1, 2, 1, 5);
    EXPECT_EQ(out[0], colours[1]);
    EXPECT_EQ(out[1], colours[1]);
    // Both weights are 128: (16 * 128 + 144 * 128) / 256 = 80, which is 0x50.
    EXPECT_EQ(out[2], 0x505050u);  // halfway between 0x10 and 0x90
    EXPECT_EQ(out[3], colours[9]);
    EXPECT_EQ(out[4], colours[9]);
}

TEST_F(ScalerFixture, ComposeHonoursThePitchAndLeavesTheRestAlone) {
    const std::vector<std::uint8_t> picture{1, 2, 3, 4};  // 2 x 2
    Scaler scaler;
    scaler.configure(2, 2, 4, 4);
    scaler.scaleRows(picture.data(), colours, nullptr, 0, 2);
    std::vector<std::uint32_t> out(10 * 6, 0xDEADBEEF);
    // The 4 x 4 picture goes to column 3, row 1 of a buffer 10 wide. Were the pitch taken as the
    // picture's own width of 4, the second row would land at column 7 of the same line and fail
    // the check below.
    scaler.compose(out.data() + 1 * 10 + 3, 10, 0, 4);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 1 && y < 5;
            const std::uint32_t expected = inside ? colours[picture[((y - 1) / 2) * 2 + (x - 3) / 2]] : 0xDEADBEEF;
            EXPECT_EQ(out[y * 10 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(ScalerFixture, CursorIsDrawnOverItsRowsOnlyAndAPartialRedrawMatchesAWholeOne) {
    const int w = 16, h = 10, tw = 40, th = 30;
    std::vector<std::uint8_t> picture(w * h);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i % 7);
    CursorOverlay cursor;
    cursor.visible = true;
    cursor.x = 8;
    cursor.y = 7;
    cursor.width = 8;
    cursor.height = 1;
    cursor.colour = 15;
    Scaler plain, withCursor;
    const auto before = render(plain, picture, w, h, tw, th);
    const auto after = render(withCursor, picture, w, h, tw, th, &cursor);
    int first = 0, last = 0;
    // The source range excludes its end but the output range includes `last`: source row 7 at a
    // factor of 3 fills rows 21 to 23. That is why compose gets last + 1 further down.
    withCursor.outputRowsFor(cursor.y, cursor.y + cursor.height, first, last);
    EXPECT_EQ(first, 21);
    EXPECT_EQ(last, 23);
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            // The cursor starts at source column 8, and 8 * 2.5 = 20. It needs no right limit
            // because it reaches column 16, the edge of the picture.
            const bool touched = y >= first && y <= last && x >= 20;
            if (!touched) {
                EXPECT_EQ(after[y * tw + x], before[y * tw + x]) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(after[22 * tw + 30], colours[15]);

    // Taking the cursor away again by redrawing only its rows gives the plain picture.
    auto redrawn = after;
    // This relies on the scaler keeping the rows it scaled before. Calling configure again is not
    // needed, and just the cursor's source row is scaled afresh before its output rows are
    // composed.
    withCursor.scaleRows(picture.data(), colours, nullptr, cursor.y, cursor.y + cursor.height);
    withCursor.compose(redrawn.data(), tw, first, last + 1);
    EXPECT_EQ(redrawn, before);
}

TEST_F(ScalerFixture, RenderInOnePassMatchesTheTwoPassesForAnyRowsAndSizes) {
    const int w = 16, h = 10;
    std::vector<std::uint8_t> picture(w * h);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>((i * 5) % 11);
    CursorOverlay cursor;
    cursor.visible = true;
    cursor.x = 3;
    cursor.y = 4;
    cursor.width = 5;
    cursor.height = 2;
    cursor.colour = 15;
    // x0, x1: the output columns asked for; -1 for all of them.
    const struct {
        int tw, th, y0, y1, x0, x1;
    } cases[] = {{40, 30, 0, 30, -1, -1}, {40, 30, 11, 19, -1, -1}, {64, 40, 7, 8, -1, -1},  {37, 23, 0, 23, -1, -1},
                 {16, 10, 2, 9, -1, -1},  {8, 5, 0, 5, -1, -1},     {5, 3, 0, 3, -1, -1},    {48, 60, 59, 60, -1, -1},
                 {40, 30, 0, 30, 9, 23},  {64, 40, 7, 20, 1, 2},    {37, 23, 3, 12, 17, 37}, {48, 60, 0, 60, 0, 5},
                 {5, 3, 0, 3, 1, 3},      {32, 20, 0, 20, 5, 27},   {64, 25, 0, 25, 6, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th) + " rows " + std::to_string(c.y0) + "-" +
                     std::to_string(c.y1) + " columns " + std::to_string(c.x0) + "-" + std::to_string(c.x1));
        Scaler twoPasses, onePass;
        // The expected picture comes from a scaler of its own, so no rows left over from it can
        // help the one under test.
        const auto expected = render(twoPasses, picture, w, h, c.tw, c.th, &cursor);
        onePass.configure(w, h, c.tw, c.th);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(c.tw) * c.th, 0xDEADBEEF);
        const bool allColumns = c.x0 < 0;
        if (allColumns)
            onePass.render(picture.data(), colours, &cursor, out.data(), c.tw, c.y0, c.y1);
        else
            onePass.render(picture.data(), colours, &cursor, out.data(), c.tw, c.y0, c.y1, c.x0, c.x1);
        // Where an output row mixes more than two source rows, whole rows may be drawn;
        // otherwise exactly what was asked.
        const bool wholeRows = allColumns || !axisTaps(h, c.th).atMostTwo;
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < c.tw; ++x) {
                const bool rowAsked = y >= c.y0 && y < c.y1;
                const bool asked = rowAsked && (allColumns || (x >= c.x0 && x < c.x1));
                const std::uint32_t got = out[y * c.tw + x];
                // Pixels asked for must match. In an asked row, columns outside the range may hold
                // the filler or, where whole rows are permitted, the right colour. With 10 rows
                // shown as 3, each output row spans 3.33 source rows, so asking for columns 1 to 2
                // may also draw column 0. Rows not asked for must stay untouched.
                if (asked || (rowAsked && wholeRows && got != 0xDEADBEEF))
                    ASSERT_EQ(got, expected[y * c.tw + x]) << x << "," << y;
                else
                    ASSERT_EQ(got, 0xDEADBEEF) << x << "," << y;
            }
        }
    }
}

// The scaler's definition, pixel by pixel: each axis mixes at most two source pixels, across
// first and then down, each mix rounding down byte by byte.
std::uint32_t mixBytes(std::uint32_t a, std::uint32_t b, int w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t p = (a >> shift) & 0xFF, q = (b >> shift) & 0xFF;
        // The weight w belongs to `a` and the rest of 256 to `b`. The shift drops the fraction: 1
        // and 2 at 128 each give 384 >> 8 = 1, not 2.
        out |= ((p * w + q * (256 - w)) >> 8) << shift;
    }
    return out;
}

std::uint32_t definedPixel(const std::vector<std::uint8_t>& picture, int w, const std::uint32_t* colours,
                           const CursorOverlay* cursor, const AxisTaps& across, const AxisTaps& down, int x, int y) {
    const auto source = [&](int sx, int sy) {
        // The cursor replaces the palette index before any mixing, so its edges blend with the
        // picture like other pixels. The `visible` flag is not looked at; pass null for no cursor.
        const bool covered = cursor && sx >= cursor->x && sx < cursor->x + cursor->width && sy >= cursor->y &&
                             sy < cursor->y + cursor->height;
        return colours[covered ? cursor->colour : picture[static_cast<std::size_t>(sy) * w + sx]];
    };
    // Mixes across within one source row. Because each mix rounds down, mixing down first could
    // give a value one lower or higher, so the order is part of the definition.
    const auto row = [&](int sy) {
        const int t = across.start[x];
        const std::uint32_t a = source(across.source[t], sy);
        return across.taps(x) == 1 ? a : mixBytes(a, source(across.source[t + 1], sy), across.weight[t]);
    };
    // At most two taps are handled on either axis, so this reference holds for enlarged pictures
    // but not for one shrunk to less than half.
    const int t = down.start[y];
    return down.taps(y) == 1 ? row(down.source[t])
                             : mixBytes(row(down.source[t]), row(down.source[t + 1]), down.weight[t]);
}

TEST_F(ScalerFixture, EveryPathGivesThePixelsOfTheDefinitionAtTheHostsSizes) {
    // Pictures of runs, as screens are: rows that repeat the one above except in a few places,
    // so that rows are mixed both where they agree and where they differ.
    std::uint32_t rgb[256];
    // The three channels differ from one another, which a grey table would not show if they were
    // swapped. The top byte of 0xFF survives mixing and keeps drawn pixels apart from the
    // 0xDEADBEEF filler.
    for (std::uint32_t i = 0; i < 256; ++i)
        rgb[i] = 0xFF000000u | (i * 0x9E3779B1u >> 8);
    const auto makePicture = [](int w, int h, unsigned seed) {
        std::vector<std::uint8_t> p(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // A fixed arithmetic sequence instead of a random source, so a failing pixel fails
            // again on the next run. Unsigned overflow wraps by definition.
            seed = seed * 1103515245u + 12345u;
            const bool changes = (seed >> 16) % 7 == 0;
            // About one pixel in seven changes and the others copy the pixel above. The first row
            // has none above it, and the test on i keeps p[i - w] from reading before the start.
            p[i] = i >= static_cast<std::size_t>(w) && !changes ? p[i - w] : static_cast<std::uint8_t>(seed >> 24);
        }
        return p;
    };
    CursorOverlay cursor;
    cursor.visible = true;
    // Placed so that some of the partial rectangles cut through it or lie around it: output
    // columns 33 to 50 at a factor of 2 show source 16.5 to 25.5, with the cursor's columns 17 to
    // 24 inside.
    cursor.x = 17;
    cursor.y = 13;
    cursor.width = 8;
    cursor.height = 2;
    cursor.colour = 200;
    // Output rectangles [x0, x1) x [y0, y1); x1 of 0 for the whole picture.
    const struct {
        const char* name;
        int w, h, tw, th, x0, y0, x1, y1;
    } cases[] = {
        {"text in the page", 640, 400, 1280, 960, 0, 0, 0, 0},
        {"VGA in the page", 320, 200, 1280, 960, 0, 0, 0, 0},
        {"text in a window of three", 640, 400, 960, 720, 0, 0, 0, 0},
        {"VGA in a window of three", 320, 200, 960, 720, 0, 0, 0, 0},
        {"VGA in full HD", 320, 200, 1440, 1080, 0, 0, 0, 0},
        {"text in full HD", 640, 400, 1440, 1080, 0, 0, 0, 0},
        {"text at an odd size", 640, 400, 1001, 751, 0, 0, 0, 0},
        {"VGA three times wide", 320, 200, 960, 600, 0, 0, 0, 0},
        {"a text row", 640, 400, 1280, 960, 0, 28, 1280, 41},
        {"a cell cut mid-pixel", 640, 400, 1280, 960, 33, 28, 51, 41},
        {"a cell four wide cut at both ends", 320, 200, 1280, 960, 67, 30, 95, 63},
        {"a cell three wide cut at both ends", 320, 200, 960, 720, 52, 46, 79, 58},
        {"a cell between columns", 640, 400, 1440, 1080, 101, 40, 140, 77},
        {"one pixel", 320, 200, 1440, 1080, 700, 500, 701, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = makePicture(c.w, c.h, static_cast<unsigned>(c.tw * 7 + c.th));
        const AxisTaps across = axisTaps(c.w, c.tw), down = axisTaps(c.h, c.th);
        const int x1 = c.x1 ? c.x1 : c.tw, y1 = c.y1 ? c.y1 : c.th;
        for (const CursorOverlay* drawn :
             {static_cast<const CursorOverlay*>(nullptr), static_cast<const CursorOverlay*>(&cursor)}) {
            Scaler scaler;
            scaler.configure(c.w, c.h, c.tw, c.th);
            std::vector<std::uint32_t> out(static_cast<std::size_t>(c.tw) * c.th, 0xDEADBEEF);
            scaler.render(picture.data(), rgb, drawn, out.data(), c.tw, c.y0, y1, c.x0, x1);
            // The terminal's two passes, for whole pictures.
            std::vector<std::uint32_t> passes;
            // compose takes rows but no columns, so the two passes are compared just for whole
            // pictures; an empty `passes` skips the check below.
            if (!c.x1) {
                scaler.scaleRows(picture.data(), rgb, drawn, 0, c.h);
                passes.assign(out.size(), 0xDEADBEEF);
                scaler.compose(passes.data(), c.tw, 0, c.th);
            }
            for (int y = 0; y < c.th; ++y) {
                for (int x = 0; x < c.tw; ++x) {
                    const bool asked = x >= c.x0 && x < x1 && y >= c.y0 && y < y1;
                    const std::uint32_t expected =
                        asked ? definedPixel(picture, c.w, rgb, drawn, across, down, x, y) : 0xDEADBEEF;
                    const std::size_t i = static_cast<std::size_t>(y) * c.tw + x;
                    // An assertion that stops at the first wrong pixel; going on could print a
                    // message for more than a million of them.
                    ASSERT_EQ(out[i], expected) << "render, " << x << "," << y << (drawn ? ", with the cursor" : "");
                    if (!passes.empty()) {
                        ASSERT_EQ(passes[i], expected) << "two passes, " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(ScalerFixture, OutputColumnsForAreTheColumnsThatShowTheSourceColumns) {
    Scaler scaler;
    scaler.configure(320, 200, 1000, 750);
    int first = 0, last = 0;
    scaler.outputColumnsFor(0, 1, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 3);  // 3.125 output pixels a source pixel: the fourth is blended
    // Source column 319 ends exactly at 1000, so the last output column is 999, within the
    // picture.
    scaler.outputColumnsFor(319, 320, first, last);
    EXPECT_EQ(last, 999);
    // An empty source range gives last < first, so a loop from first to last does nothing.
    scaler.outputColumnsFor(5, 5, first, last);
    EXPECT_LT(last, first);
}

}  // namespace
}  // namespace korvane::picture
