#include "dot_picture.h"

#include <cstring>

namespace model {

DotPicture::DotPicture()
{
    clear();
}

void DotPicture::clear()
{
    std::memset(pixels_, 0, sizeof pixels_);
}

void DotPicture::paint(DotRandom& rng, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i) {
        const int x = static_cast<int>(rng(DotRangeX));
        const int y = static_cast<int>(rng(DotRangeY));
        // The ring of the 3 × 3 box in black, its centre in white; whatever
        // falls beyond the right or bottom border is cut off.
        for (int dy = 0; dy < 3; ++dy) {
            const int py = y + dy;
            if (py >= Height)
                break;
            for (int dx = 0; dx < 3; ++dx) {
                const int px = x + dx;
                if (px >= Width)
                    break;
                pixels_[py * Width + px] = (dx == 1 && dy == 1) ? 0 : 1;
            }
        }
    }
}

}  // namespace model
