// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/dot_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using model::DotPicture;
using model::DotRandom;

constexpr int W = DotPicture::Width;
constexpr int H = DotPicture::Height;
constexpr std::uint32_t Multiplier = 134775813u;

// 1 / Multiplier mod 2^32, lifted one bit at a time: a different road from
// the one the model takes.
constexpr std::uint32_t inverseByBits()
{
    std::uint32_t inverse = 1;
    for (int bit = 1; bit < 32; ++bit)
        if (((Multiplier * inverse) >> bit) & 1u)
            inverse += std::uint32_t {1} << bit;
    return inverse;
}
constexpr std::uint32_t InverseMultiplier = inverseByBits();
static_assert(Multiplier * InverseMultiplier == 1u);

// The seed that steps draws later becomes seed.
std::uint32_t stepBack(std::uint32_t seed, std::int64_t steps)
{
    for (std::int64_t i = 0; i < steps; ++i)
        seed = (seed - 1u) * InverseMultiplier;
    return seed;
}

std::uint32_t stepOn(std::uint32_t seed, std::int64_t draws)
{
    DotRandom rng(seed);
    for (std::int64_t i = 0; i < draws; ++i)
        rng(1);
    return rng.seed();
}

using Pixels = std::vector<std::uint8_t>;  // 0 white, 1 black, 2 untouched

// The rule read plainly: every circle in turn, every pixel of its box that
// lies inside the area. Returns the seed after the last draw.
std::uint32_t paintReference(Pixels& pixels, std::uint32_t seed, std::int64_t count)
{
    DotRandom rng(seed);
    for (std::int64_t i = 0; i < count; ++i) {
        const int x = static_cast<int>(rng(329));
        const int y = static_cast<int>(rng(217));
        for (int py = y; py < y + 3; ++py)
            for (int px = x; px < x + 3; ++px)
                if (px < W && py < H)
                    pixels[py * W + px] = (px == x + 1 && py == y + 1) ? 0 : 1;
    }
    return rng.seed();
}

Pixels bitsOf(const DotPicture& picture)
{
    return Pixels(picture.bits(), picture.bits() + W * H);
}

// The first pixel where two pictures part, for a readable failure.
std::string firstDifference(const Pixels& got, const Pixels& want)
{
    for (int p = 0; p < W * H; ++p)
        if (got[p] != want[p])
            return "pixel (" + std::to_string(p % W) + ", " + std::to_string(p / W) + "): got "
                + std::to_string(got[p]) + ", want " + std::to_string(want[p]);
    return "";
}

using Paint = void (DotPicture::*)(DotRandom&, std::int64_t);
struct Way
{
    const char* name;
    Paint paint;
};
const Way Ways[] = {
    {"paint", &DotPicture::paint},
    {"paintForward", &DotPicture::paintForward},
    {"paintBackward", &DotPicture::paintBackward},
};

// A picture that is not white, so that a path which whitens what no circle
// touched shows up.
std::unique_ptr<DotPicture> dirtyPicture()
{
    auto picture = std::make_unique<DotPicture>();
    DotRandom other(0xC0FFEEu);
    picture->paintForward(other, 3000);
    return picture;
}

// --- The first circles of a run and the circles at the border -------------

using PixelSet = std::set<std::pair<int, int>>;

PixelSet blackPixels(const DotPicture& picture)
{
    PixelSet black;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (picture.black(x, y))
                black.insert({x, y});
    return black;
}

PixelSet ring(int x, int y)
{
    return {{x, y},         {x + 1, y}, {x + 2, y},     {x, y + 1},
            {x + 2, y + 1}, {x, y + 2}, {x + 1, y + 2}, {x + 2, y + 2}};
}

TEST(DotPictureTest, FirstCirclesOfTheRun)
{
    PixelSet both = ring(0, 6);
    both.merge(ring(283, 43));
    const struct
    {
        std::int64_t count;
        PixelSet black;
    } rows[] = {
        {1, ring(0, 6)},  // box (0, 6) to (3, 9), centre (1, 7) white
        {2, both},        // the second at x = 283, y = 43
    };
    for (const Way& way : Ways)
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(way.name) + ", count " + std::to_string(row.count));
            auto picture = std::make_unique<DotPicture>();
            DotRandom rng;
            ((*picture).*way.paint)(rng, row.count);
            EXPECT_EQ(blackPixels(*picture), row.black);
            EXPECT_EQ(rng.seed(), stepOn(0, 2 * row.count));
        }
}

// A seed whose first circle has its corner at (x, y).
std::uint32_t seedForCorner(int x, int y)
{
    for (std::uint32_t seed = 0;; ++seed) {
        DotRandom rng(seed);
        if (static_cast<int>(rng(329)) == x && static_cast<int>(rng(217)) == y)
            return seed;
    }
}

TEST(DotPictureTest, CirclesAtTheBorderAreCut)
{
    const struct
    {
        const char* name;
        int x, y;
        PixelSet black;
    } rows[] = {
        {"bottom right corner", 328, 216, {{328, 216}}},
        {"centre on the last pixel", 327, 215, {{327, 215}, {328, 215}, {327, 216}}},
        // A row cut at the right edge must not spill into the next row.
        {"right edge", 328, 100, {{328, 100}, {328, 101}, {328, 102}}},
        {"right edge, centre inside", 327, 0, {{327, 0}, {328, 0}, {327, 1}, {327, 2}, {328, 2}}},
        {"bottom edge", 100, 216, {{100, 216}, {101, 216}, {102, 216}}},
        {"last full box", 326, 214, ring(326, 214)},
    };
    for (const auto& row : rows) {
        const std::uint32_t seed = seedForCorner(row.x, row.y);
        for (const Way& way : Ways) {
            SCOPED_TRACE(std::string(row.name) + ", " + way.name);
            auto picture = std::make_unique<DotPicture>();
            DotRandom rng(seed);
            ((*picture).*way.paint)(rng, 1);
            EXPECT_EQ(blackPixels(*picture), row.black);
        }
    }
}

TEST(DotPictureTest, NoCountPaintsNothing)
{
    const std::int64_t counts[] = {0, -1, std::numeric_limits<std::int64_t>::min()};
    for (const Way& way : Ways)
        for (const std::int64_t count : counts) {
            SCOPED_TRACE(std::string(way.name) + ", count " + std::to_string(count));
            auto picture = dirtyPicture();
            const Pixels before = bitsOf(*picture);
            DotRandom rng(77u);
            ((*picture).*way.paint)(rng, count);
            EXPECT_EQ(bitsOf(*picture), before);
            EXPECT_EQ(rng.seed(), 77u);
        }
}

TEST(DotPictureTest, ClearWhitensEverything)
{
    auto picture = dirtyPicture();
    picture->clear();
    EXPECT_EQ(bitsOf(*picture), Pixels(W * H, 0));
}

// --- Painting backwards against painting each circle in order ------------

// Paints count circles from seed over a dirty picture both ways and
// compares pictures and the generator's end.
void expectSameAsInOrder(std::uint32_t seed, std::int64_t count)
{
    auto base = dirtyPicture();
    Pixels want = bitsOf(*base);
    const std::uint32_t wantSeed = paintReference(want, seed, count);
    for (const Way& way : Ways) {
        if (way.paint == &DotPicture::paintForward && count > 4'000'000)
            continue;
        SCOPED_TRACE(way.name);
        auto picture = std::make_unique<DotPicture>(*base);
        DotRandom rng(seed);
        ((*picture).*way.paint)(rng, count);
        const Pixels got = bitsOf(*picture);
        EXPECT_TRUE(got == want) << firstDifference(got, want);
        EXPECT_EQ(rng.seed(), wantSeed);
    }
}

TEST(DotPictureTest, BackwardsMatchesInOrder)
{
    constexpr std::int64_t F = DotPicture::ForwardLimit;
    constexpr std::int64_t L = DotPicture::LatestInOrder;
    const std::int64_t counts[] = {
        1, 2, 1000,
        // where the walk back begins, and its first blocks of circles
        L - 1, L, L + 1, L + 2, L + 127, L + 128, L + 129, L + 1000, F - 1, F,
        F + 1,      // where paint changes ways
        59049,      // where the starting values settle
        200'000,    // walk ends at the first circle, most pixels decided
        1'000'000,  // walk ends early for most seeds
        2'500'000,  // beyond the longest gap of any pixel
    };
    const std::uint32_t seeds[] = {0u, 1u, 0x9E3779B9u, 0xFFFFFFFFu};
    for (const std::uint32_t seed : seeds)
        for (const std::int64_t count : counts) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", count " + std::to_string(count));
            expectSameAsInOrder(seed, count);
        }
}

TEST(DotPictureTest, ConsecutiveTicksContinueTheSequence)
{
    // Three ticks of different sizes, painted over each other without
    // clearing, are one run of all their circles.
    const std::int64_t ticks[] = {70'000, 500, 900'000};
    auto picture = std::make_unique<DotPicture>();
    Pixels want(W * H, 0);
    DotRandom rng(5u);
    std::uint32_t wantSeed = 5u;
    for (const std::int64_t count : ticks) {
        picture->paint(rng, count);
        wantSeed = paintReference(want, wantSeed, count);
    }
    EXPECT_EQ(rng.seed(), wantSeed);
    const Pixels got = bitsOf(*picture);
    EXPECT_TRUE(got == want) << firstDifference(got, want);
}

// Counts far beyond what can be painted in order. The generator's end comes
// from its period (2^32 draws bring it back), and the picture from the
// latest two million circles in order, which touch every pixel.
TEST(DotPictureTest, HugeCounts)
{
    constexpr std::int64_t Two31 = std::int64_t {1} << 31;
    const std::int64_t counts[] = {
        Two31 - 1,
        Two31,
        Two31 + 1,  // around the circles' period
        (std::int64_t {1} << 32) + 5,
        std::int64_t {1} << 62,
        std::numeric_limits<std::int64_t>::max(),  // the largest count there is
    };
    const std::uint32_t seeds[] = {0u, 1u, 123456789u};
    constexpr std::int64_t Latest = 2'000'000;
    for (const std::uint32_t seed : seeds)
        for (const std::int64_t count : counts) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", count " + std::to_string(count));
            auto picture = dirtyPicture();
            DotRandom rng(seed);
            picture->paint(rng, count);

            // 2·count draws, modulo the period: a few draws on or back.
            const std::uint32_t draws
                = static_cast<std::uint32_t>(2 * static_cast<std::uint64_t>(count));
            if (draws <= 0x80000000u)
                EXPECT_EQ(rng.seed(), stepOn(seed, draws));
            else
                EXPECT_EQ(stepOn(rng.seed(), (std::int64_t {1} << 32) - draws), seed);

            Pixels want(W * H, 2);
            paintReference(want, stepBack(rng.seed(), 2 * Latest), Latest);
            ASSERT_EQ(std::count(want.begin(), want.end(), 2), 0);
            const Pixels got = bitsOf(*picture);
            EXPECT_TRUE(got == want) << firstDifference(got, want);
        }
}

// --- Long sweeps: configure with -DPOPULATION_LONG_TESTS=ON -----------------

#ifdef POPULATION_LONG_TESTS

TEST(DotPictureLongTest, RandomSeedsAndCounts)
{
    std::mt19937_64 random(20240611u);
    std::uniform_int_distribution<std::uint32_t> seeds;
    std::uniform_int_distribution<std::int64_t> counts(1, 3'000'000);
    for (int i = 0; i < 300; ++i) {
        const std::uint32_t seed = seeds(random);
        const std::int64_t count = counts(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", count " + std::to_string(count));
        expectSameAsInOrder(seed, count);
    }
}

TEST(DotPictureLongTest, LongestWalkBack)
{
    // From seed 1, the pixel (0, 0) waits 781 854 circles for its next
    // circle, the longest gap of any pixel from either seed parity; ending
    // the run just before that circle makes the walk back the longest.
    expectSameAsInOrder(1u, 719'557'360);
}

TEST(DotPictureLongTest, BeyondThePeriodInOrder)
{
    expectSameAsInOrder(7u, (std::int64_t {1} << 31) + 12345);
}

#endif

}  // namespace
