// The one question put to terminfo. <term.h> defines macros such as `columns` and `lines`,
// so nothing else is compiled beside it.
#include "Detection.h"
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace korvane::terminal {

int terminfoColours(int fd) {
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) return -1;
    const int colours = tigetnum(const_cast<char*>("colors"));
    del_curterm(cur_term);
    return colours > 0 ? colours : -1;
}

}  // namespace korvane::terminal
