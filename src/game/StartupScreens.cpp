// The title, the video type and the two colours: asked once per run.
#include <array>
#include <string_view>

#include "Clicks.h"
#include "Game.h"
#include "ScreenTexts.h"

namespace korvane {
namespace {

void line(Pc& pc, std::string_view text = {}) { pc.screen.printText(text, true); }

// The logo, drawn in medium shade ('#', code page 437 character 177) with a light-shade
// shadow ('.', character 176).
constexpr std::array<std::string_view, 10> logo{
    "  ##   ##   #####   ######   ##   ##    ###    ##   ##  #######",
    "  ##. ##.. ##...##  ##...##  ##.  ##.  ##.##   ###  ##. ##......",
    "  ##.##..  ##.  ##. ##.  ##. ##.  ##. ##.. ##  #### ##. ##.",
    "  ####..   ##.  ##. ######.. ##.  ##. ##.  ##. ##.####. #####",
    "  ##.##    ##.  ##. ##.##..   ## ##.. #######. ##. ###. ##....",
    "  ##. ##   ##.  ##. ##. ##    ##.##.  ##...##. ##.  ##. ##.",
    "  ##.  ##  ##.  ##. ##.  ##    ###..  ##.  ##. ##.  ##. ##.",
    "  ##.  ##.  #####.. ##.  ##.    #..   ##.  ##. ##.  ##. #######",
    "   ..   ..   .....   ..   ..     .     ..   ..  ..   ..  .......",
    " ...............................................................",
};

void logoLine(Pc& pc, std::string_view row) {
    std::array<char, 64> shaded{};
    for (std::size_t i = 0; i < row.size(); ++i) {
        shaded[i] = row[i] == '#' ? '\xB1' : row[i] == '.' ? '\xB0' : ' ';
    }
    pc.screen.printText(std::string_view(shaded.data(), row.size()), true);
}

std::int16_t askColour(Pc& pc, std::string_view prompt) {
    for (;;) {
        const ColourLegendClicks clicks;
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
    pc.screen.setTextColour(4);
    line(pc);
    for (std::string_view row : logo)
        logoLine(pc, row);
    line(pc);
    line(pc);
    line(pc, "                                VOQ KORVANE");
    line(pc);
    pc.screen.setTextColour(2);
    line(pc, "Version 1.0");
    line(pc, "Reversi on a board of ten by ten, for one or two players");
    line(pc, "Written for the PC's EGA and VGA screens");
    pc.screen.setTextColour(3);
    line(pc);
    line(pc, "Brought to today's desktops and terminals by the Korvane developers");
    line(pc, "Free software: share it and change it");
    pc.screen.setTextColour(7);
    line(pc);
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
    state.videoKind = choice;
    pc.screen.setMode(choice == '1' ? ScreenMode::Ega16 : ScreenMode::Vga256);
}

void chooseColours(Pc& pc, GameState& state) {
    pc.screen.clear();
    for (const LegendLine& entry : colourLegend) {
        pc.screen.setTextColour(entry.colour);
        line(pc, entry.text);
    }
    line(pc);
    state.turn.moverColour = askColour(pc, "SELECT PLAYER 1 COLOR");
    state.turn.waitingColour = askColour(pc, "SELECT PLAYER 2 COLOR");
    pc.screen.clear();
}

}  // namespace korvane
