// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, one image a size, built in as pixels (icon_pixels
// writes them from the icon files at build time).
#pragma once

#include <span>

namespace window {

struct IconImage
{
    int width;
    int height;
    const unsigned int* pixels;  // width * height, rows top down, 0xAARRGGBB
};

// Every size of the icon, smallest first.
std::span<const IconImage> IconImages();

}  // namespace window
