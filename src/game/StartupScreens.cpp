// The title, the video type and the two colours: asked once per run.
#include <algorithm>
#include <array>
#include <string_view>

#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"

namespace korvane {
namespace {

void line(Pc& pc, std::string_view text = {}) { pc.screen.printText(text, true); }

// The check below runs at compile time over each logo row, so logoLine can fill its fixed array
// without a bounds test; a wider row stops the build.
constexpr std::size_t LogoWidth = 64;
static_assert(std::all_of(titleLogo.begin(), titleLogo.end(),
                          [](std::string_view row) { return row.size() <= LogoWidth; }));

void logoLine(Pc& pc, std::string_view row) {
    std::array<char, LogoWidth> shaded{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        shaded[i] = row[i] == '#' ? '\xB1' : row[i] == '.' ? '\xB0' : ' ';
    }
    // The view ends at the row's own length, so the array's unused zero bytes are not printed.
    pc.screen.printText(std::string_view(shaded.data(), row.size()), true);
}

// Asks the same question again until the answer is 0 to 15; 16 or -1 just repeats the prompt.
std::int16_t askColour(Pc& pc, std::string_view prompt, const ColourLegendClicks& clicks) {
    for (;;) {
        const std::int16_t answer = pc.keyboard.promptNumber(prompt, &clicks);
        if (answer >= 0 && answer <= 15) return answer;
    }
}

}  // namespace

char waitForOneOrTwo(Pc& pc, const PressMeaning* meaning) {
    for (;;) {
        const char key = pc.keyboard.waitKey(meaning);
        if (key == '1' || key == '2') return key;
    }
}

void showTitle(Pc& pc) {
    pc.screen.clear();
    int colour = titleLogoColour;
    pc.screen.setTextColour(colour);
    line(pc);
    for (std::string_view row : titleLogo)
        logoLine(pc, row);
    for (const ColouredLine& text : titleLines) {
        // `colour` holds the colour last set, so the screen is told only when a line's colour
        // differs from the one before.
        if (text.colour != colour) pc.screen.setTextColour(colour = text.colour);
        line(pc, text.text);
    }
    const TitleClicks clicks;
    pc.keyboard.systemPause(&clicks);
}

void chooseVideoKind(Pc& pc, GameState& state) {
    pc.screen.setTextColour(7);
    pc.screen.clear();
    for (const ScreenLine& text : videoTypeScreen)
        line(pc, text.text);
    pc.screen.showTextCursor();
    const VideoTypeClicks clicks;
    const char choice = waitForOneOrTwo(pc, &clicks);
    // Kept as the character '1' or '2', not as a number.
    state.videoKind = choice;
    pc.screen.setMode(choice == '1' ? ScreenMode::Ega16 : ScreenMode::Vga256);
}

void chooseColours(Pc& pc, GameState& state) {
    pc.screen.clear();
    // The scroll count must be taken before the legend is printed: a press is matched by adding
    // the scrolls since then to its row. After two scrolls, a press on row 3 means legend index 2
    // + 2 = 4.
    const ColourLegendClicks clicks(pc.screen.scrollCount());
    for (const ColouredLine& entry : colourLegend) {
        pc.screen.setTextColour(entry.colour);
        line(pc, entry.text);
    }
    line(pc);
    state.turn.moverColour = askColour(pc, colourQuestions[0], clicks);
    state.turn.waitingColour = askColour(pc, colourQuestions[1], clicks);
    pc.screen.clear();
}

}  // namespace korvane
