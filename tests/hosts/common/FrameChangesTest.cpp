// Where two rows differ, found a word at a time: the ends must be exact wherever the
// difference falls against the eight-byte words and the row's short tail.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "common/FrameChanges.h"

namespace korvane::testing {
namespace {

struct DifferenceCase {
    int size;
    std::vector<int> changed;  // the places that differ; none for equal rows
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
    *os << "size " << c.size << ", " << c.changed.size() << " changed";
}

class RowDifference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(RowDifference, FindsTheFirstAndLastChangedPlace) {
    const DifferenceCase& c = GetParam();
    std::vector<std::uint8_t> a(static_cast<std::size_t>(c.size), 7), b = a;
    for (int at : c.changed)
        b[static_cast<std::size_t>(at)] = 9;
    int first = -1, last = -1;
    const bool differ = rowDifference(a.data(), b.data(), a.size(), first, last);
    ASSERT_EQ(differ, !c.changed.empty());
    if (!differ) return;
    EXPECT_EQ(first, *std::min_element(c.changed.begin(), c.changed.end()));
    EXPECT_EQ(last, *std::max_element(c.changed.begin(), c.changed.end()) + 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowDifference,
                         ::testing::Values(DifferenceCase{640, {}}, DifferenceCase{5, {}}, DifferenceCase{0, {}},
                                           DifferenceCase{640, {0}}, DifferenceCase{640, {639}},
                                           DifferenceCase{640, {7, 8}}, DifferenceCase{640, {100, 355}},
                                           DifferenceCase{13, {12}}, DifferenceCase{13, {9, 10}},
                                           DifferenceCase{13, {3, 12}}, DifferenceCase{5, {2}}, DifferenceCase{16, {8}},
                                           DifferenceCase{17, {16}}));

}  // namespace
}  // namespace korvane::testing
