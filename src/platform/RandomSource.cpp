/*
 * Each draw steps a 24-bit state and divides it by 2 to the 24th, so the result stays below 1.
 * Reseeding keeps the low 8 bits, so earlier draws still influence the sequence after it.
 */
#include "RandomSource.h"

#include <cstring>

namespace korvane {

void RandomSource::seedFromClock(float secondsSinceMidnight) {
    const double seconds = secondsSinceMidnight;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 48) & 0xFFFF;
    const std::uint32_t next = static_cast<std::uint32_t>(bits >> 32) & 0xFFFF;
    state_ = ((high ^ next) << 8) | (state_ & 0xFF);
}

double RandomSource::nextFraction() {
    state_ = static_cast<std::uint32_t>((16598013ull * state_ + 12820163ull) & 0xFFFFFF);
    return static_cast<double>(state_) / 16777216.0;
}

}  // namespace korvane
