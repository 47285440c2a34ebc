// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/animation.h"

#include <cmath>

#include "model/recurrence.h"

namespace model {

DynamicState DynamicStep(double t, double N, double a, double b, double R)
{
    // Step 1: the generation first; if it fails the time does not move.
    const double next = NextPopulation(N, a, b, R);
    // Step 2: t + 1 at extended precision, then stored.
    return {StoreDouble(static_cast<long double>(t) + 1.0L), next};
}

std::int64_t DotCount(double N)
{
    // Every double below 2^63 in size rounds into the int64 range (doubles
    // there are 1024 apart), and -2^63 itself is its minimum; anything else,
    // a NaN included, is out of range.
    constexpr double Limit = 0x1p63;
    if (!(N >= -Limit && N < Limit))
        throw ModelError(ModelErrorKind::InvalidOperation);
    // nearbyint rounds in the current mode, which is to nearest, ties to even.
    return static_cast<std::int64_t>(std::nearbyint(N));
}

RunControl StartPause(std::string_view caption)
{
    if (caption == StartCaption)
        return {RunState::Running, PauseCaption};
    return {RunState::Stopped, StartCaption};
}

RunControl Reset()
{
    return {RunState::Stopped, StartCaption};
}

}  // namespace model
