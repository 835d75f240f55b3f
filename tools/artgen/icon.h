// The program's icon: a rounded tile with a keyboard in perspective and chips falling onto
// its judgment line, drawn afresh at each size so that small icons stay sharp. Written as
// RGBA PNG files for the desktop's hicolor icon theme.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace koravi::artgen {

// The sizes of the hicolor theme's usual apps/ folders.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

Canvas DrawIcon(int size);
// 8-bit RGBA PNG of the canvas, its transparency kept; empty on failure.
std::vector<uint8_t> EncodeRgbaPng(const Canvas& canvas);
// DIR/hicolor/NxN/apps/NAME.png for every size; the number of files that could not be
// written.
int WriteIcons(const std::string& dir, const std::string& name);

}  // namespace koravi::artgen
