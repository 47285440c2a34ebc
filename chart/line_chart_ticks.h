// SPDX-License-Identifier: GPL-3.0-or-later
// Where an axis puts its labels: at the multiples, inside the axis' range, of
// the smallest step of 1, 2 or 5 times a power of ten whose labels fit
// without overlapping.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

#include "line_chart_format.h"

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
// within room. The work is bounded by the pixel
// length: steps whose labels would stand closer than the narrowest label are
// never tried. An empty, reversed or non-finite range, or an axis without
// pixels, gets no ticks; so does one where no step fits at all.
//
// Example: [0, 100] over 200 px with labels 6 px a character and a 6-px gap:
// step 10 puts "90" and "100" 20 px apart, less than (12 + 18) / 2 + 6 = 21;
// step 20 (40 px apart) fits: 0, 20, 40, 60, 80, 100.
TickPlan PlanTicks(long double lower, long double upper, int pixelLength, const LabelExtent& extent,
                   int gap, const ChartSeparators& separators,
                   ChartNumberForm form = ChartNumberForm::Grouped, LabelRoom room = {});
