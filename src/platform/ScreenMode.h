// The three display modes of the emulated PC.
#pragma once

namespace korvane {

enum class ScreenMode { Text80, Ega16, Vga256 };

}  // namespace korvane
