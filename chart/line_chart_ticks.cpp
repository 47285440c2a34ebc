// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/line_chart_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace chart {

namespace {

// The finest step, in units in the last place of the range's larger end.
constexpr int MinimumUnits = 4;

// A step m·10^k with m one of 1, 2, 5.
struct Step
{
    int mantissa;
    int exponent;
    long double value() const { return mantissa * std::pow(10.0L, exponent); }
    Step next() const
    {
        switch (mantissa) {
        case 1:
            return {2, exponent};
        case 2:
            return {5, exponent};
        default:
            return {1, exponent + 1};
        }
    }
};

// The smallest step not below a positive, finite minimum.
Step FirstStepFrom(long double minimum)
{
    Step s {1, static_cast<int>(std::floor(std::log10(minimum)))};
    // log10 may land one decade off near a power of ten; settle exactly.
    while (s.value() >= minimum && Step {1, s.exponent - 1}.value() >= minimum)
        s = {1, s.exponent - 1};
    while (s.value() < minimum)
        s = s.next();
    return s;
}

// Whether a label in the exponent form reads back as the value it stands for.
bool ReadsAs(QString label, double value, const ChartSeparators& separators)
{
    label.replace(separators.decimal, QStringLiteral("."));
    bool ok = false;
    return label.toDouble(&ok) == value && ok;
}

// The multiples k·unit inside [from, to]: the first k and how many. A step
// of at least MinimumUnits units in the last place of the range's larger end
// keeps every label's k below 2^62, which a long double holds exactly; a
// quarter step's k may reach 2^64, where the minor ticks that round onto a
// neighbour are left out.
struct Multiples
{
    long double first = 0;
    std::int64_t count = 0;
};

Multiples MultiplesIn(long double from, long double to, long double unit)
{
    const long double first = std::ceil(from / unit);
    const long double last = std::floor(to / unit);
    if (!(last >= first))
        return {};
    const long double count = std::min(last - first + 1, 0x1p62L);
    return {first, static_cast<std::int64_t>(count)};
}

}  // namespace

TickPlan PlanTicks(long double lower, long double upper, int pixelLength, const LabelExtent& extent,
                   int gap, const ChartSeparators& separators, ChartNumberForm form, LabelRoom room)
{
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower) || pixelLength <= 0)
        return {};
    const long double range = upper - lower;
    if (!std::isfinite(range))
        return {};
    const long double pixelsPerUnit = pixelLength / range;
    // Multiples this close outside the range still count as inside: the
    // range's ends are doubles such as 0.3, a hair below the decimal value.
    const long double slack = range * 1e-9L;
    const long double from = lower - slack;
    const long double to = upper + slack;

    // Step 1: no label is narrower than one digit, so no step that puts
    // labels closer than that can fit; this bounds the number of labels by
    // the pixels. Nor is a step tried that the axis' numbers cannot hold
    // apart: its multiples would round onto each other.
    const int narrowest = std::max(1, extent(QStringLiteral("0")));
    const int apart = std::max(1, narrowest + std::max(0, gap));
    const long double ulp
        = std::ldexp(1.0L, std::ilogb(std::max(std::fabs(lower), std::fabs(upper))) - 63);
    Step step = FirstStepFrom(std::max(range * apart / pixelLength, MinimumUnits * ulp));

    // Step 2: try the steps upwards until the labels fit.
    for (;;) {
        const long double s = step.value();
        const Multiples majors = MultiplesIn(from, to, s);
        TickPlan plan;
        plan.step = s;
        bool fits = majors.count <= std::int64_t(pixelLength) + 1;
        int previousExtent = 0;
        for (std::int64_t i = 0; fits && i < majors.count; ++i) {
            const long double k = majors.first + static_cast<long double>(i);
            const long double value = k == 0 ? 0.0L : k * s;
            if (value < from || value > to || !std::isfinite(static_cast<double>(value)))
                continue;
            const QString label = FormatChartNumber(static_cast<double>(value), separators, form);
            const int e = extent(label);
            const long double at = (value - lower) * pixelsPerUnit;
            // The distance the values keep, which at the finest steps the
            // rounding of k·step makes shorter than a step.
            const long double apartBy
                = plan.ticks.empty() ? 0 : std::min(s, value - plan.ticks.back()) * pixelsPerUnit;
            if ((!plan.ticks.empty() && apartBy < (previousExtent + e) / 2.0L + gap)
                || at - e / 2.0L < -room.atLower || pixelLength - at - e / 2.0L < -room.atUpper) {
                fits = false;
                break;
            }
            if (form == ChartNumberForm::Exponent
                && !ReadsAs(label, static_cast<double>(value), separators))
                plan.exact = false;
            plan.ticks.push_back(value);
            plan.labels.push_back(label);
            previousExtent = e;
        }
        if (!fits) {
            // Past ten times the range only zero can stay inside; if even
            // its label has no room, no step fits.
            if (s > 10 * range)
                return {};
            step = step.next();
            continue;
        }

        // Step 3: the minor ticks, a quarter step apart, across the range;
        // none closer than a pixel, so there are no more of them than pixels.
        const long double sub = s / 4;
        if (sub * pixelsPerUnit < 1)
            return plan;
        const Multiples minors = MultiplesIn(from, to, sub);
        std::size_t next = 0;  // the first label not below the minor tick
        for (std::int64_t i = 0; i < minors.count; ++i) {
            const long double j = minors.first + static_cast<long double>(i);
            if (std::fmod(j, 4.0L) == 0)
                continue;
            const long double value = j * sub;
            while (next < plan.ticks.size() && plan.ticks[next] < value)
                ++next;
            if (value < from || value > to
                || (next < plan.ticks.size() && plan.ticks[next] == value)
                || (!plan.subTicks.empty() && plan.subTicks.back() >= value))
                continue;
            plan.subTicks.push_back(value);
        }
        return plan;
    }
}

}  // namespace chart
