// The picture geometry and the sharp scaler shared by the window and the web page.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "common/Scaling.h"

namespace korvane::picture {
namespace {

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
        if (r.width > 0) {
            EXPECT_LE(r.x + r.width, c.width) << c.name;
            EXPECT_LE(r.y + r.height, c.height) << c.name;
        }
    }
}

TEST(DefaultWindowScale, IsTheLargestMultipleThatFitsUpToFour) {
    const struct {
        int width, height, expected;
    } cases[] = {
        {1024, 768, 3}, {1920, 1080, 4}, {3840, 2160, 4}, {1280, 960, 4}, {1279, 960, 3},
        {1280, 959, 3}, {1366, 728, 3},  {640, 480, 2},   {320, 240, 1},  {200, 100, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultWindowScale(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

// How much of each source pixel an axis shows, in 256ths of an output pixel.
std::vector<int> coverage(const AxisTaps& taps, int sourceSize) {
    std::vector<int> shown(static_cast<std::size_t>(sourceSize), 0);
    for (std::size_t t = 0; t < taps.source.size(); ++t)
        shown[static_cast<std::size_t>(taps.source[t])] += taps.weight[t];
    return shown;
}

TEST(AxisTaps, EverySourcePixelGetsTheSameShareAndEdgesBlendInOnePixel) {
    const struct {
        int source, target;
    } cases[] = {{320, 1280}, {200, 960}, {400, 960},  {200, 720}, {320, 960},  {640, 960},
                 {200, 600},  {320, 800}, {400, 1080}, {200, 201}, {640, 2880}, {320, 333}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target));
        const AxisTaps taps = axisTaps(c.source, c.target);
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
            EXPECT_EQ(sum, 256) << "output " << out;
            const int first = taps.source[taps.start[out]];
            if (n == 2) {
                EXPECT_EQ(taps.source[taps.start[out] + 1], first + 1) << "output " << out;
            }
            EXPECT_GE(first, previousFirst) << "output " << out;
            previousFirst = first;
        }
        EXPECT_EQ(taps.source[taps.start[0]], 0);
        EXPECT_EQ(taps.source.back(), c.source - 1);
        // No row thicker than another: each source pixel covers target/source output pixels,
        // give or take the rounding of the blended ones.
        const double ideal = 256.0 * c.target / c.source;
        for (int share : coverage(taps, c.source))
            EXPECT_NEAR(share, ideal, 2.0);
    }
}

TEST(AxisTaps, WholeMultiplesAreExactCopies) {
    for (const int factor : {1, 2, 3, 4, 6}) {
        const AxisTaps taps = axisTaps(200, 200 * factor);
        for (int out = 0; out < 200 * factor; ++out) {
            ASSERT_EQ(taps.taps(out), 1) << "factor " << factor << ", output " << out;
            EXPECT_EQ(taps.source[taps.start[out]], out / factor);
        }
    }
}

TEST(AxisTaps, ShrinkingAveragesSeveralPixels) {
    const AxisTaps taps = axisTaps(640, 320);
    EXPECT_TRUE(taps.atMostTwo);
    for (int out = 0; out < 320; ++out) {
        ASSERT_EQ(taps.taps(out), 2);
        EXPECT_EQ(taps.weight[taps.start[out]], 128);
    }
    const AxisTaps third = axisTaps(400, 120);
    EXPECT_FALSE(third.atMostTwo);
    const std::vector<int> shown = coverage(third, 400);
    EXPECT_EQ(std::accumulate(shown.begin(), shown.end(), 0), 256 * 120);
}

// A small picture: palette entry i is the colour 0x00RRGGBB with all channels i * 16.
struct ScalerFixture : ::testing::Test {
    std::uint32_t colours[256];
    ScalerFixture() {
        for (std::uint32_t i = 0; i < 256; ++i)
            colours[i] = ((i * 16) & 0xFF) * 0x010101u;
    }
    std::vector<std::uint32_t> render(Scaler& scaler, const std::vector<std::uint8_t>& picture, int w, int h, int tw,
                                      int th, const CursorOverlay* cursor = nullptr) {
        scaler.configure(w, h, tw, th);
        scaler.scaleRows(picture.data(), colours, cursor, 0, h);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(tw) * th, 0xDEADBEEF);
        scaler.compose(out.data(), tw, 0, th);
        return out;
    }
};

TEST_F(ScalerFixture, WholeMultipleRepeatsEachPixel) {
    const std::vector<std::uint8_t> picture{1, 2, 3, 4, 5, 6};  // 3 x 2
    Scaler scaler;
    const auto out = render(scaler, picture, 3, 2, 12, 8);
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
    withCursor.outputRowsFor(cursor.y, cursor.y + cursor.height, first, last);
    EXPECT_EQ(first, 21);
    EXPECT_EQ(last, 23);
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            const bool touched = y >= first && y <= last && x >= 20;
            if (!touched) {
                EXPECT_EQ(after[y * tw + x], before[y * tw + x]) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(after[22 * tw + 30], colours[15]);

    // Taking the cursor away again by redrawing only its rows gives the plain picture.
    auto redrawn = after;
    withCursor.scaleRows(picture.data(), colours, nullptr, cursor.y, cursor.y + cursor.height);
    withCursor.compose(redrawn.data(), tw, first, last + 1);
    EXPECT_EQ(redrawn, before);
}

}  // namespace
}  // namespace korvane::picture
