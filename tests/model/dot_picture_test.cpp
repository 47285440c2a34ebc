#include "dot_picture.h"

#include <gtest/gtest.h>

namespace {

TEST(DotPictureTest, FirstCircleFromStartingSeed)
{
    model::DotPicture picture;
    model::DotRandom rng;
    picture.paint(rng, 1);
    // Ring of the box (0, 6) … (2, 8), white centre (1, 7).
    for (int y = 0; y < model::DotPicture::Height; ++y)
        for (int x = 0; x < model::DotPicture::Width; ++x) {
            const bool inBox = x <= 2 && y >= 6 && y <= 8;
            const bool centre = x == 1 && y == 7;
            EXPECT_EQ(picture.black(x, y), inBox && !centre) << x << "," << y;
        }
}

}  // namespace
