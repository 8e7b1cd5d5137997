// The keyboard buffer: keys wait here in the order typed. Like a PC's BIOS buffer it holds
// 15 keys; a key typed into a full buffer is lost.
#pragma once

#include <array>
#include <cstdint>

#include "KeyValue.h"

namespace korvane {

class KeyQueue {
  public:
    static constexpr int Capacity = 15;

    // Stores the key, or drops it when the buffer is full. Every key counts as typed.
    void push(KeyValue key) {
        ++typed_;
        if (size_ == Capacity) return;
        keys_[(head_ + size_) % Capacity] = key;
        ++size_;
    }
    // The oldest key, or an empty value.
    KeyValue pop() {
        if (size_ == 0) return {};
        KeyValue key = keys_[head_];
        head_ = (head_ + 1) % Capacity;
        --size_;
        return key;
    }
    bool empty() const { return size_ == 0; }
    int size() const { return size_; }
    // How many keys were ever typed, stored or dropped: a wait that a new key ends compares it.
    std::uint64_t typedCount() const { return typed_; }

  private:
    std::array<KeyValue, Capacity> keys_{};
    int head_ = 0;
    int size_ = 0;
    std::uint64_t typed_ = 0;
};

}  // namespace korvane
