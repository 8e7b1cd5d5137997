// The computer player's source of chance: a 24-bit linear congruential generator, reseeded
// from the clock in the way the PC's own generator was.
#pragma once

#include <cstdint>

namespace korvane {

class RandomSource {
  public:
    static constexpr std::uint32_t InitialState = 327680;

    // The upper 16 bits become the exclusive-or of the two high-order 16-bit words of the
    // time as a 64-bit double; the lower 8 bits stay.
    void seedFromClock(float secondsSinceMidnight);
    // Advances the state one step and returns it as a fraction in [0, 1).
    double nextFraction();

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state & 0xFFFFFF; }

  private:
    std::uint32_t state_ = InitialState;
};

}  // namespace korvane
