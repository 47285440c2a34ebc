// SPDX-License-Identifier: GPL-3.0-or-later
// Where an axis puts its labels: at the multiples, inside the axis' range, of
// the smallest step of 1, 2 or 5 times a power of ten whose labels fit
// without overlapping.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "chart/line_chart_format.h"

namespace chart {

struct TickPlan
{
    long double step = 0;               // 0: no step (no ticks at all)
    std::vector<long double> ticks;     // the labelled values, ascending
    std::vector<long double> subTicks;  // three between labels, none on a label
    QStringList labels;                 // one per tick
    // Every label reads its tick's value: in the exponent form a tick whose
    // decimal needs more than 15 significant digits would not.
    bool exact = true;
};

// How far, in pixels, a label may reach beyond the lower and the upper end
// of the axis.
struct LabelRoom
{
    int atLower = 1 << 20;
    int atUpper = 1 << 20;
};

// The extent of a label along the axis in pixels: its width on a horizontal
// axis, the line height on a vertical one.
using LabelExtent = std::function<int(const QString&)>;

// Plans the labels of an axis showing [lower, upper] over pixelLength pixels.
// Two neighbouring labels fit when the distance of their centres is at least
// half their extents together plus gap, and the labels at the ends stay
// within room. An empty, reversed or non-finite range, or an axis without
// pixels, gets no ticks; so does one where no step fits at all.
//
// The work is bounded for every range, the narrowest a chart keeps (2^-60 of
// its magnitude) as much as ±1.7e308: steps whose labels would stand closer
// than the narrowest label (one digit plus gap, at least a pixel) are never
// tried, so there are at most pixelLength + 1 labels; minor ticks closer than
// a pixel are left out. Nor is a step tried below 4 units in the last place
// of the range's larger end as a long double (2^-62 to 2^-61 of it): finer multiples
// would round onto each other. Every tick lies in the range (within a
// billionth of it) and every label is FormatChartNumber of its tick.
//
// Where the range is narrower than the labels' digits, the ticks are still
// the multiples of the smallest step whose labels fit, and their labels read
// the same: each is its value rounded to three decimals (or 15 significant
// digits), so [100, 100 + 1e-16] over 116 px gets labels "100", "100", "100"
// like [1e-300, 3e-300] gets "0"s. A label never shows digits the value has
// not got.
//
// Example: [0, 100] over 200 px with labels 6 px a character and a 6-px gap:
// step 10 puts "90" and "100" 20 px apart, less than (12 + 18) / 2 + 6 = 21;
// step 20 (40 px apart) fits: 0, 20, 40, 60, 80, 100.
TickPlan PlanTicks(long double lower, long double upper, int pixelLength, const LabelExtent& extent,
                   int gap, const ChartSeparators& separators,
                   ChartNumberForm form = ChartNumberForm::Grouped, LabelRoom room = {});

}  // namespace chart
