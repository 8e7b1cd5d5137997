// What the recording tests share: a session recorded into memory, a replay of it, the
// screens each showed where the program waited for the user, and a whole one-player game
// played from the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/Screen.h"
#include "recording/Recording.h"
#include "support/ScriptedHost.h"

namespace korvane::testing {

// A host between the program and another that keeps a copy of the picture, the palette
// and the cursor at every idle point: what a person saw while the program waited.
class IdleScreens final : public Host {
  public:
    explicit IdleScreens(Host& inner) : inner_(inner) {}
    Ticks now() override { return inner_.now(); }
    void pump(KeyQueue& keys, const Screen& screen) override { inner_.pump(keys, screen); }
    void wait(KeyQueue& keys, const Screen& screen, std::optional<Ticks> deadline) override;
    std::vector<std::string> screens;

  private:
    Host& inner_;
};
std::string screenText(const Screen& screen);

struct Session {
    int status = -1;
    std::string recording;             // the file's text
    std::vector<std::string> screens;  // at every idle point
    std::string finalScreen;
};

// Runs the whole program on `inner`, recorded.
Session recordSession(Host& inner);
// The program replayed headless from a recording's text; throws RecordingError for a bad one.
struct Replayed {
    int status = -1;
    std::string message;
    std::string leftOver;
    std::vector<std::string> screens;
    std::string finalScreen;
};
Replayed replaySession(const std::string& recordingText);

// The end line made again for edited text, with as many more calls, so that an edit gets
// past the end line's checks.
std::string resealed(const std::string& text, int moreCalls = 0);
// Lines without their end line, given the end line the reader finds true.
std::string sealed(const std::string& lines);

// Types a whole game against the computer from what the screen shows: VGA, light blue
// against light red, the placing that captures least nearest the cursor, "P" when it must
// pass, then "N" at the final count. `pace` varies how long each key takes, and with it the
// computer's moves.
void playOnePlayerGame(ScriptedHost& host, int pace = 0);

}  // namespace korvane::testing
