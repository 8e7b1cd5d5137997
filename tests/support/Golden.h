// Golden pictures: the screen compared with an indexed PNG by palette indices.
#pragma once

#include <string>

#include "platform/Screen.h"

namespace korvane::testing {

// Returns an empty string when the screen's picture equals the golden file, else the first
// differences; on a mismatch the picture is written beside it as NAME.actual.png. With
// KORVANE_UPDATE_GOLDEN=1 in the environment the golden file is rewritten instead.
std::string compareWithGolden(const Screen& screen, const std::string& goldenPath);

}  // namespace korvane::testing
