// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/animation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "model/recurrence.h"

namespace {

using model::ModelError;
using model::ModelErrorKind;

// ---------------------------------------------------------------------------
// One tick.

TEST(DynamicStep, AdvancesTimeByOneRoundedToDouble)
{
    // From 2^53 up to 2^54 neighbouring doubles are 2 apart, so 2^53 + 1 is a tie that rounds to
    // even, back to 2^53. Time therefore stops advancing there instead of failing.
    const double two53 = 0x1p53;
    const struct
    {
        const char* what;
        double t, expected;
    } rows[] = {
        {"start", 0.0, 1.0},
        {"negative", -1.0, 0.0},
        {"fraction", 0.5, 1.5},
        {"reaches 2^53", two53 - 1, two53},
        {"stops at 2^53", two53, two53},
        // 2^53 + 3 is a tie between 2^53 + 2 and 2^53 + 4: even wins.
        {"tie above 2^53 goes to even", two53 + 2, two53 + 4},
        {"largest double", DBL_MAX, DBL_MAX},
    };
    // Computed once outside the loop because the population does not depend on t. Every row, even
    // the one at DBL_MAX, must give this same N.
    const double N = model::NextPopulation(100.0, 1.0, 0.1L, 4.0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const model::DynamicState next = model::DynamicStep(row.t, 100.0, 1.0, 0.1, 4.0);
        EXPECT_EQ(next.t, row.expected);
        EXPECT_EQ(next.N, N);
    }
}

TEST(DynamicStep, FirstTickFromTheStartingTexts)
{
    const model::DynamicState next = model::DynamicStep(0.0, 100.0, 1.0, 0.1, 4.0);
    EXPECT_EQ(next.t, 1.0);
    // The value is bracketed rather than pinned to its last bits. Anything between 154.7 and 154.8
    // rounds to 155, so the count below follows from these bounds.
    EXPECT_GT(next.N, 154.7);
    EXPECT_LT(next.N, 154.8);
    EXPECT_EQ(model::DotCount(next.N), 155);
}

TEST(DynamicStep, AFailingGenerationRaisesItsError)
{
    const struct
    {
        double a, b;
        ModelErrorKind kind;
    } rows[] = {
        {-1.0, 0.1, ModelErrorKind::InvalidOperation},
        {0.0, -1.0, ModelErrorKind::DivisionByZero},
    };
    for (const auto& row : rows) {
        // A missing throw reaches ADD_FAILURE and the loop goes on to the next row. An exception
        // of another type is not caught here and fails the whole test.
        try {
            model::DynamicStep(5.0, 100.0, row.a, row.b, 4.0);
            ADD_FAILURE() << "no error for a = " << row.a << ", b = " << row.b;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), row.kind);
        }
    }
}

// ---------------------------------------------------------------------------
// The number of circles.

TEST(DotCount, RoundsToNearestWithTiesToEven)
{
    // 2.5 giving 2 and 3.5 giving 4 rule out rounding halves away from zero, and -0.6 giving -1
    // rules out truncation.
    const struct
    {
        double N;
        std::int64_t count;
    } rows[] = {
        {2.5, 2},
        {3.5, 4},
        {0.5, 0},
        {1.5, 2},
        {-2.5, -2},  // ties
        {0.4, 0},
        {0.0, 0},
        {-0.0, 0},
        {-0.6, -1},
        {2.4999999999999996, 2},
        {154.745, 155},
        {59049.0, 59049},
        // Range ends: the doubles next to 2^63 are 1024 apart.
        {0x1p63 - 1024, 9223372036854774784},
        {-0x1p63, std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.N);
        EXPECT_EQ(model::DotCount(row.N), row.count);
    }
}

TEST(DotCount, OutsideTheInt64RangeIsInvalid)
{
    // The first two values are the nearest doubles outside the range on each side. Below -2^63 the
    // spacing is 2048, while -2^63 itself is still valid. NaN compares false with every bound, so
    // a check that only looks for values too small or too large would let it through.
    for (const double N :
         {0x1p63, -0x1p63 - 2048, 1e19, -1e300, DBL_MAX, std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(N);
        try {
            model::DotCount(N);
            ADD_FAILURE() << "no error";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelErrorKind::InvalidOperation);
        }
    }
}

// ---------------------------------------------------------------------------
// The random places.

TEST(DotRandom, FirstPlacesAfterStartUp)
{
    model::DotRandom rng;
    EXPECT_EQ(rng.seed(), 0u);
    const struct
    {
        std::uint32_t range, place;
    } draws[] = {{329, 0}, {217, 6}, {329, 283}, {217, 43}};
    // The order of the draws matters, since each one advances the one seed that both ranges share.
    // The first draw is 0 because seed 0 steps to 1, and 1·329 / 2^32 rounds down to 0.
    for (const auto& draw : draws)
        EXPECT_EQ(rng(draw.range), draw.place);

    // A generator built from that seed goes on with the same sequence.
    model::DotRandom copy(rng.seed());
    // ASSERT stops at the first mismatch, because once the two seeds differ the later draws say
    // nothing new.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(copy(329), rng(329)) << "draw " << i;
}

TEST(DotRandom, DrawIsTheNewSeedsTopBitsScaledToTheRange)
{
    // Each row starts from the seed whose successor is `next`
    // ((next - 1)·134775813^-1 mod 2^32, 134775813^-1 = 0xd94fa8cd), so the
    // draw is next·range / 2^32 rounded down. A draw taken from the low bits
    // (next % range) or from the old seed fails most rows.
    const struct
    {
        const char* what;
        std::uint32_t seed, next, range, draw;
    } rows[] = {
        {"largest seed, x range", 0x4d60ae66u, 0xffffffffu, 329, 328},
        {"largest seed, y range", 0x4d60ae66u, 0xffffffffu, 217, 216},
        {"largest seed, largest range", 0x4d60ae66u, 0xffffffffu, 0xffffffffu, 0xfffffffeu},
        {"largest seed, range 1", 0x4d60ae66u, 0xffffffffu, 1, 0},
        {"half, odd range rounds down", 0xa6b05733u, 0x80000000u, 217, 108},
        {"half, range 3", 0xa6b05733u, 0x80000000u, 3, 1},
        {"quarter, x range", 0x66b05733u, 0x40000000u, 329, 82},
        {"zero seed draws 0", 0x26b05733u, 0u, 329, 0},
        {"range 0 draws 0", 0x4d60ae66u, 0xffffffffu, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        model::DotRandom rng(row.seed);
        // With next = 0x80000000 and range 217 the product is 108.5·2^32, so the draw is 108. The
        // largest seed gives just under the range, hence 328 for 329: a draw never equals a
        // nonzero range. The row with the largest range needs a product wider than 32 bits.
        EXPECT_EQ(rng(row.range), row.draw);
        // Read after the draw, since drawing is what moves the seed. Range 0 still uses up one
        // step, although its draw is always 0.
        EXPECT_EQ(rng.seed(), row.next);
    }
}

// ---------------------------------------------------------------------------
// The run state.

TEST(RunControl, StartPauseDecidesOnTheCaptionAlone)
{
    // Only an exact match with the start caption starts the run. Any other text, even empty or one
    // letter short, stops it and brings the start caption back, so an unknown caption recovers on
    // the next press.
    const struct
    {
        const char* what;
        std::string_view caption;
        model::RunState state;
        std::string_view newCaption;
    } rows[] = {
        {"start", "Запуск", model::RunState::Running, "Пауза"},
        {"pause", "Пауза", model::RunState::Stopped, "Запуск"},
        {"empty", "", model::RunState::Stopped, "Запуск"},
        {"other case", "запуск", model::RunState::Stopped, "Запуск"},
        {"trailing space", "Запуск ", model::RunState::Stopped, "Запуск"},
        {"prefix", "Запус", model::RunState::Stopped, "Запуск"},
        {"Latin text", "Start", model::RunState::Stopped, "Запуск"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const model::RunControl next = model::StartPause(row.caption);
        EXPECT_EQ(next.state, row.state);
        EXPECT_EQ(next.caption, row.newCaption);
    }
}

// Reset is not a toggle: it stops and shows the start caption even where a
// press would start.
TEST(RunControl, ResetStopsWithTheStartCaption)
{
    const model::RunControl reset = model::Reset();
    EXPECT_EQ(reset.state, model::RunState::Stopped);
    // Compared with the model's own constant, while the table above pins the literal spelling that
    // StartPause returns.
    EXPECT_EQ(reset.caption, model::StartCaption);
}

}  // namespace
