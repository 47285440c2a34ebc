// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view: one tick's arithmetic, the number and places of the
// circles, and the run state with its start/pause and reset rules.
#pragma once

#include <cstdint>
#include <string_view>

namespace model {

// The drawing area's size, and so the ranges of a circle's corner. Fixed
// numbers, not read from any widget.
inline constexpr std::uint32_t DotRangeX = 329;
inline constexpr std::uint32_t DotRangeY = 217;

struct DynamicState
{
    double t;
    double N;
};

// N' = NextPopulation(N, a, b, R), then t' = t + 1 at extended precision,
// rounded to double (ties to even). Throws ModelError, from the generation
// before the time is touched. At t = 2^53, t + 1 rounds back to t, so the
// time stops there.
DynamicState DynamicStep(double t, double N, double a, double b, double R);

// N rounded to the nearest integer, ties to even: 2.5 -> 2, 3.5 -> 4.
// A value outside the int64 range (2^63 or more in size; a NaN) throws
// InvalidOperation. A count <= 0 means no circles.
std::int64_t DotCount(double N);

// The draw in [0, range) that a generator's seed gives: (seed·range) >> 32,
// the seed's top bits scaled. For range 0 it is 0.
constexpr std::uint32_t ScaledDraw(std::uint32_t seed, std::uint32_t range)
{
    return static_cast<std::uint32_t>((std::uint64_t {seed} * range) >> 32);
}

// The 32-bit linear congruential generator that places the circles:
// seed = seed·134775813 + 1 (mod 2^32), result = ScaledDraw(seed, range).
// From a seed of 0, the calls (329), (217), (329), (217) give 0, 6, 283, 43.
class DotRandom
{
public:
    DotRandom() = default;
    explicit DotRandom(std::uint32_t seed)
        : seed_(seed)
    { }

    std::uint32_t operator()(std::uint32_t range)
    {
        seed_ = seed_ * 134775813u + 1u;
        return ScaledDraw(seed_, range);
    }
    std::uint32_t seed() const noexcept { return seed_; }

private:
    std::uint32_t seed_ = 0;
};

// The run state, shown by the start/pause button's caption.
inline constexpr std::string_view StartCaption = "Запуск";
inline constexpr std::string_view PauseCaption = "Пауза";

enum class RunState { Stopped, Running };

struct RunControl
{
    RunState state;
    std::string_view caption;  // the button's new caption
};

// Decides on the caption's text alone: exactly "Запуск" starts, anything
// else stops.
RunControl StartPause(std::string_view caption);

// Always stops, whatever the state. The window then puts StartingTexts into
// the fields and clears the drawing area; the DotRandom seed is not touched.
RunControl Reset();

// The texts reset puts into the animated view's fields.
struct StartingTexts
{
    static constexpr std::string_view Time = "0";
    static constexpr std::string_view Population = "100";
    static constexpr std::string_view A = "1";
    static constexpr std::string_view B = "0,1";
    static constexpr std::string_view R = "4";
};

}  // namespace model
