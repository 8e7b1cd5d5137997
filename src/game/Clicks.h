// What a press of the pointer means on each screen that waits for the player: the keys that
// the choice under it takes. A press on anything else means nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "board/GameState.h"
#include "platform/Keyboard.h"

namespace korvane {

// The title's pause: a press anywhere on the screen is a key.
class TitleClicks final : public PressMeaning {
  public:
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;
};

// The "1. EGA" and "2. VGA" lines.
class VideoTypeClicks final : public PressMeaning {
  public:
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;
};

// A line of the colour legend, wherever the prompts have scrolled it since it was printed
// from row 1: its number's digits, then Enter. A typed answer that reads like a legend line
// is none.
class ColourLegendClicks final : public PressMeaning {
  public:
    // The screen's scroll count when the legend was printed.
    explicit ColourLegendClicks(std::uint64_t scrollsWhenPrinted) : printedAt_(scrollsWhenPrinted) {}
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;

  private:
    std::uint64_t printedAt_;
};

// The "1. ONE" and "2. TWO" lines of the side panel.
class PlayersClicks final : public PressMeaning {
  public:
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;
};

// A board cell: the arrows that walk the cursor box there, columns first, then Enter. The
// pass and quit legends: their letters.
class PlayClicks final : public PressMeaning {
  public:
    explicit PlayClicks(const GameState& state) : state_(state) {}
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;

  private:
    const GameState& state_;
};

// The "Y" and the "N" of the replay question.
class ReplayClicks final : public PressMeaning {
  public:
    void keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const override;
};

// A place of the text grid, 1-based.
struct TextPlace {
    int row, column;
};
// The text cell under a press in the picture the screen shows now; none off the picture.
std::optional<TextPlace> textPlaceAt(const Screen& screen, PointerPress where);
// Whether the press is on this text, and the screen shows it there.
bool pressOnText(const Screen& screen, PointerPress where, int row, int column, std::string_view text);

}  // namespace korvane
