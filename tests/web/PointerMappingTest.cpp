// A press on the page's canvas, back to the frame's pixels through the picture's place.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "web/PointerMapping.h"

namespace korvane::web {
namespace {

using picture::Fit;

struct PressCase {
    const char* what;
    Fit fit;
    int canvasWidth, canvasHeight, frameWidth, frameHeight;
    double x, y;
    std::optional<PointerPress> expected;
};

const PressCase pressCases[] = {
    // 1280 x 960 is 320 x 200 at 4 x 4.8: exact pixels, corners included.
    {"TopLeft", Fit::Sharp, 1280, 960, 320, 200, 0, 0, PointerPress{0, 0}},
    {"BottomRight", Fit::Sharp, 1280, 960, 320, 200, 1279.9, 959.9, PointerPress{319, 199}},
    {"InsideSecondPixel", Fit::Sharp, 1280, 960, 320, 200, 4, 4.8, PointerPress{1, 1}},
    {"JustBeforeSecondPixel", Fit::Sharp, 1280, 960, 320, 200, 3.99, 4.79, PointerPress{0, 0}},
    {"Centre", Fit::Sharp, 1280, 960, 320, 200, 640, 480, PointerPress{160, 100}},
    // A wide canvas has bars left and right: 1600 x 960 shows the picture from x = 160.
    {"WideLeftBar", Fit::Sharp, 1600, 960, 320, 200, 159.5, 480, std::nullopt},
    {"WidePictureStart", Fit::Sharp, 1600, 960, 320, 200, 160, 480, PointerPress{0, 100}},
    {"WideRightBar", Fit::Sharp, 1600, 960, 320, 200, 1440, 480, std::nullopt},
    // A tall canvas has bars above and below: 1280 x 1160 shows it from y = 100.
    {"TallTopBar", Fit::Sharp, 1280, 1160, 320, 200, 640, 99, std::nullopt},
    {"TallPictureStart", Fit::Sharp, 1280, 1160, 320, 200, 640, 100, PointerPress{160, 0}},
    {"TallBottomBar", Fit::Sharp, 1280, 1160, 320, 200, 640, 1060, std::nullopt},
    // The text mode's frame is 640 x 400.
    {"TextMode", Fit::Sharp, 1280, 960, 640, 400, 641, 481, PointerPress{320, 200}},
    // Exact pixels: 1280 x 960 holds 320 x 200 at 4 x 4 (too small for 5 x 6), from y = 80;
    // 1700 x 1300 holds it at 5 x 6, from (50, 50).
    {"ExactSquareTopBar", Fit::Exact, 1280, 960, 320, 200, 640, 79.9, std::nullopt},
    {"ExactSquareStart", Fit::Exact, 1280, 960, 320, 200, 4, 80, PointerPress{1, 0}},
    {"ExactSquareBottomBar", Fit::Exact, 1280, 960, 320, 200, 640, 880, std::nullopt},
    {"ExactFiveBySix", Fit::Exact, 1700, 1300, 320, 200, 55, 56, PointerPress{1, 1}},
    {"ExactFiveBySixLast", Fit::Exact, 1700, 1300, 320, 200, 1649.9, 1249.9, PointerPress{319, 199}},
    // Off the canvas, and before anything was shown.
    {"Negative", Fit::Sharp, 1280, 960, 320, 200, -1, 10, std::nullopt},
    {"NoFrameYet", Fit::Sharp, 1280, 960, 0, 0, 10, 10, std::nullopt},
    {"NoCanvas", Fit::Sharp, 0, 0, 320, 200, 0, 0, std::nullopt},
};

class WebPointer : public ::testing::TestWithParam<PressCase> {};

TEST_P(WebPointer, MapsTheCanvasPointToTheFramePixel) {
    const PressCase& c = GetParam();
    const auto area = picture::placePicture(c.fit, c.frameWidth, c.frameHeight, c.canvasWidth, c.canvasHeight);
    EXPECT_EQ(framePixelAt(area, c.frameWidth, c.frameHeight, c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WebPointer, ::testing::ValuesIn(pressCases),
                         [](const ::testing::TestParamInfo<PressCase>& row) { return std::string(row.param.what); });

// Every frame pixel's centre, at an odd scale, comes back as that pixel.
TEST(WebPointer, EveryPixelCentreMapsBackToItsPixel) {
    const int canvasWidth = 1003, canvasHeight = 757;  // 4:3 of about 1003 x 752, bars above and below
    for (int fy = 0; fy < 200; ++fy) {
        for (int fx = 0; fx < 320; fx += 7) {
            const double areaWidth = 1003, areaHeight = 752, top = (757 - 752) / 2;
            const double x = (fx + 0.5) * areaWidth / 320, y = top + (fy + 0.5) * areaHeight / 200;
            const auto got = framePixelAt(picture::letterbox(canvasWidth, canvasHeight), 320, 200, x, y);
            ASSERT_TRUE(got.has_value()) << fx << "," << fy;
            ASSERT_EQ(*got, (PointerPress{fx, fy}));
        }
    }
}

}  // namespace
}  // namespace korvane::web
