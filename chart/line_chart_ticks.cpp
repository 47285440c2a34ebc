// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_chart_ticks.h"

#include <algorithm>
#include <cmath>

namespace {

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

}  // namespace

TickPlan PlanTicks(long double lower, long double upper, int pixelLength, const LabelExtent& extent,
                   int gap, const ChartSeparators& separators, ChartNumberForm form, LabelRoom room)
{
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower) || pixelLength <= 0)
        return {};
    const long double range = upper - lower;
    const long double pixelsPerUnit = pixelLength / range;
    // Multiples this close outside the range still count as inside: the
    // range's ends are doubles such as 0.3, a hair below the decimal value.
    const long double slack = range * 1e-9L;

    // Step 1: no label is narrower than one digit, so no step that puts
    // labels closer than that can fit; this bounds the number of labels.
    const int narrowest = std::max(1, extent(QStringLiteral("0")));
    Step step = FirstStepFrom(range * (narrowest + gap) / pixelLength);

    // Step 2: try the steps upwards until the labels fit.
    for (;;) {
        const long double s = step.value();
        const long double first = std::ceil((lower - slack) / s);
        const long double last = std::floor((upper + slack) / s);
        TickPlan plan;
        plan.step = s;
        bool fits = true;
        int previousExtent = 0;
        for (long double k = first; k <= last; ++k) {
            const long double value = k == 0 ? 0.0L : k * s;
            const QString label = FormatChartNumber(static_cast<double>(value), separators, form);
            const int e = extent(label);
            const long double at = (value - lower) * pixelsPerUnit;
            if ((!plan.ticks.empty() && s * pixelsPerUnit < (previousExtent + e) / 2.0L + gap)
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

        // Step 3: the minor ticks, a quarter step apart, across the range.
        const long double sub = s / 4;
        const long double firstSub = std::ceil((lower - slack) / sub);
        const long double lastSub = std::floor((upper + slack) / sub);
        for (long double j = firstSub; j <= lastSub; ++j) {
            if (std::fmod(j, 4.0L) != 0)
                plan.subTicks.push_back(j * sub);
        }
        return plan;
    }
}
