// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view's picture: the circles of one tick on the 329 × 217 area.
#pragma once

#include <cstdint>

#include "model/animation.h"

namespace model {

// One byte per pixel, row by row (Width bytes a row): 0 white, 1 black.
class DotPicture
{
public:
    static constexpr int Width = static_cast<int>(DotRangeX);
    static constexpr int Height = static_cast<int>(DotRangeY);

    // Up to this count paint draws each circle in turn; above it, it paints
    // backwards from the last circle, the faster way there (tick_bench's
    // SwitchPoint).
    static constexpr std::int64_t ForwardLimit = 81920;

    // How many of the latest circles paintBackward paints in order before
    // it walks back: after these, only a few dozen pixels, most on the left
    // and top edges, are still untouched, and the walk only has to look out
    // for those.
    static constexpr std::int64_t LatestInOrder = 65536;

    DotPicture();

    // Every pixel white.
    void clear();

    // Paints count circles placed by rng, exactly as if each were painted in
    // order: x = rng(329), then y = rng(217); the circle is a black ring
    // around one white pixel in the box (x … x+2, y … y+2), cut at the
    // border, and later circles paint over earlier ones. rng ends where it
    // would after 2·count draws. A count <= 0 paints nothing.
    // Whatever the count, up to 2^63 - 1, it looks at no more than the
    // latest 850 000 circles or so (at most 1.4 ms measured, tick_bench).
    void paint(DotRandom& rng, std::int64_t count);

    // The two ways paint works, with the same result and the same end of
    // rng; public so that tests and benchmarks can hold them side by side.
    // paintForward draws every circle, so its time grows with count.
    // paintBackward paints the last LatestInOrder circles in order, then
    // walks back from the circle before them and stops once no earlier
    // circle can change a pixel: after about 782 000 circles at most.
    void paintForward(DotRandom& rng, std::int64_t count);
    void paintBackward(DotRandom& rng, std::int64_t count);

    bool black(int x, int y) const { return pixels_[y * Width + x] != 0; }
    const std::uint8_t* bits() const { return pixels_; }

private:
    std::uint8_t pixels_[Width * Height];
};

}  // namespace model
