// The key queue: keys wait here in the order typed, every one of them. Its bound is there
// only against a flood (a long paste, a key held down while the program is busy): a key
// typed into a full queue is lost, and counted as typed, so that a recording keeps it as lost.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "KeyValue.h"

namespace korvane {

// A press of the pointer (mouse button, pen or touch), in the pixels of the frame the host
// showed: 320 x 200 in the graphics modes, 640 x 400 in the text mode.
struct PointerPress {
    int x = 0;
    int y = 0;
    friend bool operator==(const PointerPress&, const PointerPress&) = default;
};

class KeyQueue {
  public:
    // Far more than anyone types ahead: the number prompt's whole line is 255 keys.
    static constexpr int Capacity = 4096;

    // Stores the key, or drops it when the queue is full. Every key counts as typed.
    void push(KeyValue key) {
        ++typed_;
        if (size_ == Capacity) return;
        keys_[static_cast<std::size_t>((head_ + size_) % Capacity)] = key;
        ++size_;
    }
    // The oldest key, or an empty value.
    KeyValue pop() {
        if (size_ == 0) return {};
        KeyValue key = keys_[static_cast<std::size_t>(head_)];
        head_ = (head_ + 1) % Capacity;
        --size_;
        return key;
    }
    bool empty() const { return size_ == 0; }
    int size() const { return size_; }
    // How many keys were ever typed, stored or dropped: a wait that a new key ends compares it.
    std::uint64_t typedCount() const { return typed_; }

    // A press is not a key: it never enters the queue and never ends a pause. Only the
    // latest press is kept, until the program looks for one where it waits for a key; the
    // keyboard drops one made while the program was busy, when it next waits.
    void press(PointerPress where) {
        press_ = where;
        hasPress_ = true;
        ++presses_;
    }
    std::optional<PointerPress> takePress() {
        if (!hasPress_) return std::nullopt;
        hasPress_ = false;
        return press_;
    }
    void dropPress() { hasPress_ = false; }
    // How many presses were ever reported: an idle wait that a press ends compares it.
    std::uint64_t pressCount() const { return presses_; }

  private:
    std::array<KeyValue, Capacity> keys_{};
    int head_ = 0;
    int size_ = 0;
    std::uint64_t typed_ = 0;
    PointerPress press_{};
    bool hasPress_ = false;
    std::uint64_t presses_ = 0;
};

}  // namespace korvane
