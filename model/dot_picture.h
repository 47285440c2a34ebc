// The animated view's picture: the circles of one tick on the 329 × 217 area.
#pragma once

#include <cstdint>

#include "animation.h"

namespace model {

// One byte per pixel, row by row (Width bytes a row): 0 white, 1 black.
class DotPicture {
public:
    static constexpr int Width = static_cast<int>(DotRangeX);
    static constexpr int Height = static_cast<int>(DotRangeY);

    DotPicture();

    // Every pixel white.
    void clear();

    // Paints count circles placed by rng, exactly as if each were painted in
    // order: x = rng(329), then y = rng(217); the circle is a black ring
    // around one white pixel in the box (x … x+2, y … y+2), cut at the
    // border, and later circles paint over earlier ones. rng ends where it
    // would after 2·count draws. A count <= 0 paints nothing.
    void paint(DotRandom& rng, std::int64_t count);

    bool black(int x, int y) const { return pixels_[y * Width + x] != 0; }
    const std::uint8_t* bits() const { return pixels_; }

private:
    std::uint8_t pixels_[Width * Height];
};

}  // namespace model
