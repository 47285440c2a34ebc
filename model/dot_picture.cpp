// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/dot_picture.h"

#include <cstring>
#include <memory>

namespace model {

namespace {

constexpr int Width = DotPicture::Width;
constexpr int Height = DotPicture::Height;
constexpr int Pixels = Width * Height;

// The generator's step s -> s·Multiplier + 1 (mod 2^32) as an affine map.
// Maps compose and power like matrices, so n steps cost O(log n), and the
// step has an inverse because the multiplier is odd.
struct Affine
{
    std::uint32_t mul;
    std::uint32_t add;

    constexpr std::uint32_t operator()(std::uint32_t s) const { return mul * s + add; }
};

// first, then second.
constexpr Affine Then(Affine first, Affine second)
{
    return {second.mul * first.mul, second.mul * first.add + second.add};
}

constexpr Affine Power(Affine step, std::uint64_t n)
{
    Affine result {1, 0};
    while (n != 0) {
        if (n & 1)
            result = Then(result, step);
        step = Then(step, step);
        n >>= 1;
    }
    return result;
}

constexpr std::uint32_t Multiplier = 134775813u;

constexpr std::uint32_t InverseOf(std::uint32_t a)
{
    // Newton's iteration for 1/a mod 2^32: a is its own inverse to 3 bits,
    // and each round doubles the correct bits (3, 6, 12, 24, 48).
    std::uint32_t x = a;
    for (int i = 0; i < 4; ++i)
        x *= 2u - a * x;
    return x;
}

constexpr std::uint32_t InverseMultiplier = InverseOf(Multiplier);
static_assert(Multiplier * InverseMultiplier == 1u);

constexpr Affine Forward {Multiplier, 1u};
// s_{k-1} = (s_k - 1) / Multiplier.
constexpr Affine Backward {InverseMultiplier, 0u - InverseMultiplier};
static_assert(Then(Forward, Backward).mul == 1u && Then(Forward, Backward).add == 0u);

// Two draws a circle over a full-period 32-bit generator: circle i + 2^31
// is circle i again, so of any longer run only the last 2^31 circles can
// show.
constexpr std::int64_t CirclePeriod = std::int64_t {1} << 31;

// The backward walk goes a block of circles at a time. For circle k of a
// block (0 the latest), its y is drawn from Maps.y[k](t) and its x from
// Maps.x[k](t), t being the seed that the block's latest circle drew its y
// from; these are independent of each other, so the block's places are
// computed without a chain of steps between them.
constexpr int Block = 128;

struct BlockMaps
{
    Affine y[Block];
    Affine x[Block];
    Affine next;  // t of the following (earlier) block
};

constexpr BlockMaps MakeBlockMaps()
{
    BlockMaps maps {};
    Affine back {1, 0};
    for (int k = 0; k < Block; ++k) {
        maps.y[k] = back;
        back = Then(back, Backward);
        maps.x[k] = back;
        back = Then(back, Backward);
    }
    maps.next = back;
    return maps;
}

constexpr BlockMaps Maps = MakeBlockMaps();

// Paints count circles in order into pixels, starting from seed, and
// returns the seed after the last draw. White is 0, black 1; the caller
// may start from any other byte to see which pixels no circle touched.
std::uint32_t PaintInOrder(std::uint8_t* pixels, std::uint32_t seed, std::int64_t count)
{
    DotRandom rng(seed);
    for (std::int64_t i = 0; i < count; ++i) {
        const int x = static_cast<int>(rng(DotRangeX));
        const int y = static_cast<int>(rng(DotRangeY));
        std::uint8_t* box = pixels + y * Width + x;
        if (x + 2 < Width && y + 2 < Height) {
            box[0] = 1, box[1] = 1, box[2] = 1;
            box[Width] = 1, box[Width + 1] = 0, box[Width + 2] = 1;
            box[2 * Width] = 1, box[2 * Width + 1] = 1, box[2 * Width + 2] = 1;
            continue;
        }
        // At the right or bottom border: the part of the box inside.
        for (int dy = 0; dy < 3 && y + dy < Height; ++dy)
            for (int dx = 0; dx < 3 && x + dx < Width; ++dx)
                box[dy * Width + dx] = (dx == 1 && dy == 1) ? 0 : 1;
    }
    return rng.seed();
}

// A byte of the scratch picture that no latest circle touched, and one
// that the walk back has since decided.
constexpr std::uint8_t Untouched = 2;
constexpr std::uint8_t Decided = 3;

struct WalkState
{
    std::uint8_t latest[Pixels];  // the latest circles alone, Untouched elsewhere
    std::uint8_t wanted[Pixels];  // by corner: could still decide a pixel
};

// Kept between calls, one per thread that paints, so that a tick neither
// allocates nor faults in fresh pages.
WalkState& ThreadWalkState()
{
    thread_local const std::unique_ptr<WalkState> state = std::make_unique<WalkState>();
    return *state;
}

}  // namespace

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
    if (count <= ForwardLimit)
        paintForward(rng, count);
    else
        paintBackward(rng, count);
}

void DotPicture::paintForward(DotRandom& rng, std::int64_t count)
{
    rng = DotRandom(PaintInOrder(pixels_, rng.seed(), count));
}

void DotPicture::paintBackward(DotRandom& rng, std::int64_t count)
{
    if (count <= 0)
        return;
    WalkState& state = ThreadWalkState();

    // Step 1: the latest circles in order, on a scratch picture. Their
    // first seed is 2·(count - latest) draws on from the start, reached in
    // O(log count) steps; painting them leaves rng where all 2·count draws
    // would.
    const std::int64_t latest = count < LatestInOrder ? count : LatestInOrder;
    const std::uint32_t first
        = Power(Forward, 2 * static_cast<std::uint64_t>(count - latest))(rng.seed());
    std::memset(state.latest, Untouched, sizeof state.latest);
    rng = DotRandom(PaintInOrder(state.latest, first, latest));

    // Step 2: what they touched is final. The rest keeps its old colour
    // unless an earlier circle touched it; those pixels, and the corners
    // whose circle would touch them, are all the walk has to watch.
    for (int p = 0; p < Pixels; ++p) {
        const std::uint8_t v = state.latest[p];
        pixels_[p] = v == Untouched ? pixels_[p] : v;
    }
    std::memset(state.wanted, 0, sizeof state.wanted);
    int open = 0;
    auto watch = [&](int p) {
        ++open;
        const int x = p % Width;
        const int y = p / Width;
        for (int dy = 0; dy < 3 && dy <= y; ++dy)
            for (int dx = 0; dx < 3 && dx <= x; ++dx)
                state.wanted[p - dy * Width - dx] = 1;
    };
    // Eight bytes at a time: of 0, 1 and Untouched only Untouched has bit 1.
    static_assert(Untouched == 2);
    constexpr std::uint64_t UntouchedBits = 0x0202020202020202u;
    int at = 0;
    for (; at + 8 <= Pixels; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, state.latest + at, sizeof word);
        if (word & UntouchedBits)
            for (int i = 0; i < 8; ++i)
                if (state.latest[at + i] == Untouched)
                    watch(at + i);
    }
    for (; at < Pixels; ++at)
        if (state.latest[at] == Untouched)
            watch(at);

    // Step 3: walk back from the circle before the latest ones. A pixel
    // shows the last circle that touched it, so the first circle of the
    // walk to touch an open pixel decides it, and a corner once met decides
    // nothing more. Within one period every corner is met at least 30 000
    // times, whichever the parity of the seed, so every pixel is decided
    // within about 782 000 circles of the end (the longest gap, at the pixel
    // (0, 0)); for shorter runs the first circle ends the walk, and of
    // longer runs than a period only its last circles can show.
    const std::int64_t reach = count < CirclePeriod ? count : CirclePeriod;
    std::int64_t left = reach - latest;
    std::uint32_t t = first;  // the seed the latest circle of the block drew its y from
    std::uint32_t corners[Block];
    while (left > 0 && open > 0) {
        const int n = left < Block ? static_cast<int>(left) : Block;
        for (int k = 0; k < n; ++k) {
            const std::uint32_t y = ScaledDraw(Maps.y[k](t), DotRangeY);
            const std::uint32_t x = ScaledDraw(Maps.x[k](t), DotRangeX);
            corners[k] = y * Width + x;
        }
        t = Maps.next(t);
        left -= n;

        for (int k = 0; k < n; ++k) {
            const std::uint32_t corner = corners[k];
            if (!state.wanted[corner])
                continue;
            state.wanted[corner] = 0;
            const int x = static_cast<int>(corner % Width);
            const int y = static_cast<int>(corner / Width);
            for (int dy = 0; dy < 3 && y + dy < Height; ++dy)
                for (int dx = 0; dx < 3 && x + dx < Width; ++dx) {
                    const int p = static_cast<int>(corner) + dy * Width + dx;
                    if (state.latest[p] != Untouched)
                        continue;
                    state.latest[p] = Decided;
                    pixels_[p] = (dx == 1 && dy == 1) ? 0 : 1;
                    --open;
                }
        }
    }
}

}  // namespace model
