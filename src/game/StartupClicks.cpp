// Presses on the start-up screens: the title, the video type and the colour legend.
#include "Clicks.h"
#include "ScreenTexts.h"
#include "platform/Screen.h"

namespace korvane {

void TitleClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    if (textPlaceAt(screen, where)) keys.add(KeyValue::character(' '));
}

void VideoTypeClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    for (std::size_t i = 0; i < videoTypeScreen.size(); ++i) {
        const ScreenLine& line = videoTypeScreen[i];
        if (line.key && pressOnText(screen, where, static_cast<int>(i) + 1, 1, line.text)) {
            keys.add(KeyValue::character(line.key));
        }
    }
}

void ColourLegendClicks::keysFor(PointerPress where, const Screen& screen, KeyRun& keys) const {
    const std::optional<TextPlace> place = textPlaceAt(screen, where);
    if (!place) return;
    // Each scroll since the legend was printed moved it up a row.
    const std::uint64_t line = static_cast<std::uint64_t>(place->row - 1) + (screen.scrollCount() - printedAt_);
    if (line >= colourLegend.size()) return;
    const std::string_view text = colourLegend[static_cast<std::size_t>(line)].text;
    // The whole row must be the legend line: a typed answer beside a prompt is not one.
    if (!pressOnText(screen, where, place->row, 1, text) ||
        screen.characterAt(place->row, static_cast<int>(text.size()) + 1) != ' ')
        return;
    for (char c : text.substr(0, text.find(' ')))
        keys.add(KeyValue::character(c));
    keys.add(KeyValue::character(key::Enter));
}

}  // namespace korvane
