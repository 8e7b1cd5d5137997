// Counts every allocation through operator new in the program that links it, so that a test
// or a benchmark can show that some work allocates nothing (malloc's own callers aside).
#pragma once

#include <cstddef>

namespace korvane::testing {

// Allocations made so far by operator new in this process.
std::size_t allocationCount();

}  // namespace korvane::testing
