// What the stream readers' fuzz targets share: a text handed over a few bytes at a time, as a
// pipe would, and the check that ends a run when it fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <streambuf>
#include <string_view>

namespace korvane::fuzz {

inline void require(bool condition) {
    if (!condition) std::abort();
}

class Trickle : public std::streambuf {
  public:
    Trickle(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}

  protected:
    int_type underflow() override {
        if (at_ >= text_.size()) return traits_type::eof();
        const std::size_t n = std::min(piece_, text_.size() - at_);
        char* begin = const_cast<char*>(text_.data() + at_);
        setg(begin, begin, begin + n);
        at_ += n;
        return traits_type::to_int_type(*begin);
    }

  private:
    std::string_view text_;
    std::size_t piece_;
    std::size_t at_ = 0;
};

}  // namespace korvane::fuzz
