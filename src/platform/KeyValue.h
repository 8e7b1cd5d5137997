// What the keyboard hands the program: nothing, one character, or NUL plus a scan code.
#pragma once

#include <cstdint>

namespace korvane {

namespace scan {
inline constexpr std::uint8_t Up = 72, Down = 80, Left = 75, Right = 77;
inline constexpr std::uint8_t Home = 71, End = 79, PgUp = 73, PgDn = 81, Ins = 82, Del = 83;
inline constexpr std::uint8_t F1 = 59;  // F1 to F10 are 59 to 68
// Ctrl+Break has no character of its own; the BIOS hands it over as NUL plus scan code 0.
inline constexpr std::uint8_t Break = 0;
}  // namespace scan

namespace key {
inline constexpr char CtrlC = 3, Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
}  // namespace key

class KeyValue {
  public:
    constexpr KeyValue() = default;
    static constexpr KeyValue character(char c) { return KeyValue(1, c, 0); }
    static constexpr KeyValue extended(std::uint8_t scanCode) { return KeyValue(2, 0, static_cast<char>(scanCode)); }

    constexpr bool empty() const { return length_ == 0; }
    constexpr bool isExtended() const { return length_ == 2; }
    constexpr bool isCharacter(char c) const { return length_ == 1 && first_ == c; }
    constexpr bool isExtended(std::uint8_t scanCode) const {
        return length_ == 2 && static_cast<std::uint8_t>(second_) == scanCode;
    }
    constexpr int length() const { return length_; }
    // The first character: the key's own, or NUL for an extended key.
    constexpr char first() const { return first_; }
    constexpr std::uint8_t scanCode() const { return static_cast<std::uint8_t>(second_); }

    friend constexpr bool operator==(const KeyValue&, const KeyValue&) = default;

  private:
    constexpr KeyValue(std::uint8_t length, char first, char second)
        : length_(length), first_(first), second_(second) {}
    std::uint8_t length_ = 0;
    char first_ = 0;
    char second_ = 0;
};

}  // namespace korvane
