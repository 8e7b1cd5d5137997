// The emulated PC as the game sees it: its screen, keyboard, clock and random source.
#pragma once

#include "Clock.h"
#include "Host.h"
#include "Keyboard.h"
#include "RandomSource.h"
#include "Screen.h"

namespace korvane {

struct Pc {
    explicit Pc(Host& host) : clock(host), keyboard(host, screen, clock) {}
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    Screen screen;
    Clock clock;
    Keyboard keyboard;
    RandomSource random;
};

}  // namespace korvane
