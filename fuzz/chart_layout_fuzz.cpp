// SPDX-License-Identifier: GPL-3.0-or-later
// LayOutChart and PlanTicks on any chart size, font metrics, titles, legend
// values and axis ranges, the narrowest range a zoom keeps, denormals and
// the ends of a double among them: each input returns (libFuzzer's -timeout
// bounds it), every rectangle lies inside the chart and off every other, each
// tick inside its axis, and every label is its tick's value in its form.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <QRect>
#include <QString>

#include "chart/chart_layout.h"
#include "chart/line_chart_ticks.h"

using chart::AxisRange;
using chart::ChartLayout;
using chart::ChartNumberForm;
using chart::ChartSeparators;
using chart::FormatChartNumber;
using chart::LabelRoom;
using chart::LayOutChart;
using chart::LayoutInput;
using chart::LegendShadow;
using chart::PlanTicks;
using chart::TextMetrics;
using chart::TickOut;
using chart::TickPlan;

namespace {

void Fail(const char* what, const QRect& a = {}, const QRect& b = {})
{
    std::fprintf(stderr, "%s: %d,%d %dx%d and %d,%d %dx%d\n", what, a.left(), a.top(), a.width(),
                 a.height(), b.left(), b.top(), b.width(), b.height());
    std::abort();
}

// A width for each kind of character, as a font's metrics would give them.
struct Widths
{
    int digit, separator, exponent, minus, other;
};

TextMetrics Measured(int height, int ascent, Widths w)
{
    return TextMetrics {height, ascent, [w](const QString& s) {
                            int width = 0;
                            for (QChar c : s)
                                width += c.isDigit() ? w.digit
                                    : c == u',' || c == u'.' || c == u' ' || c == QChar(0x00A0)
                                    ? w.separator
                                    : c == u'E' ? w.exponent
                                    : c == u'-' ? w.minus
                                                : w.other;
                            return width;
                        }};
}

// Any metrics at all, for the ticks alone.
TextMetrics AnyMetrics(FuzzedDataProvider& in)
{
    const int height = in.ConsumeIntegralInRange(1, 48);
    const int ascent = in.ConsumeIntegralInRange(0, height);
    return Measured(height, ascent,
                    {in.ConsumeIntegralInRange(0, 40), in.ConsumeIntegralInRange(0, 40),
                     in.ConsumeIntegralInRange(0, 40), in.ConsumeIntegralInRange(0, 40),
                     in.ConsumeIntegralInRange(0, 40)});
}

// The metrics a desktop's Arial of 8 points or 12 pixels may have, for a
// whole chart: the layout places what such fonts measure.
TextMetrics FontMetrics(FuzzedDataProvider& in)
{
    const int height = in.ConsumeIntegralInRange(11, 16);
    const int ascent = height - in.ConsumeIntegralInRange(1, 4);
    return Measured(height, ascent,
                    {in.ConsumeIntegralInRange(5, 7), in.ConsumeIntegralInRange(2, 4),
                     in.ConsumeIntegralInRange(6, 8), in.ConsumeIntegralInRange(3, 5),
                     in.ConsumeIntegralInRange(5, 9)});
}

double Value(FuzzedDataProvider& in)
{
    constexpr double Max = std::numeric_limits<double>::max();
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return in.PickValueInArray({0.0, 1.0, 100.0, 59049.0, 1e300, -1e300, Max, -Max, 1.7e308,
                                    -1.7e308, 4.9406564584124654e-324, -4.9406564584124654e-324,
                                    2.2250738585072014e-308, 1e16, 1e18, 0.3, 0.9});
    case 1:
        return double(in.ConsumeIntegralInRange<std::int64_t>(-100000, 100000));
    case 2: {
        // Denormals.
        const double v = std::ldexp(double(in.ConsumeIntegral<std::uint32_t>()), -1074);
        return in.ConsumeBool() ? -v : v;
    }
    default: {
        const double v = in.ConsumeFloatingPoint<double>();
        return std::isfinite(v) ? v : 0.0;
    }
    }
}

// A range a chart may show: any two values, or one value and the narrowest
// width a zoom keeps around it (2^-60 of its magnitude, up to twice that).
AxisRange Range(FuzzedDataProvider& in)
{
    const long double lower = Value(in);
    if (in.ConsumeBool()) {
        const long double magnitude = std::max(std::fabs(lower), 1e-300L);
        const long double width
            = magnitude * 0x1p-60L * (1 + in.ConsumeIntegralInRange(0, 1000) / 1000.0L);
        return {lower, lower + width};
    }
    const long double upper = Value(in);
    if (lower == upper) {
        // One value sits in the middle.
        const long double half = std::max(1.0L, std::fabs(lower) * 0x1p-40L);
        return {lower - half, lower + half};
    }
    return {std::min(lower, upper), std::max(lower, upper)};
}

// A title of up to length characters.
QString Text(FuzzedDataProvider& in, qsizetype length)
{
    const std::string bytes = in.ConsumeRandomLengthString(4 * std::size_t(length));
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).left(length);
}

// Ticks inside [0, pixelLength] of their axis, labels their values.
void CheckPlan(const TickPlan& plan, long double lower, long double upper, int pixelLength,
               const ChartSeparators& separators, ChartNumberForm form)
{
    if (plan.ticks.size() != std::size_t(plan.labels.size()))
        Fail("a label per tick");
    if (plan.ticks.size() > std::size_t(std::max(0, pixelLength)) + 1
        || plan.subTicks.size() > std::size_t(std::max(0, pixelLength)) + 1)
        Fail("more ticks than pixels");
    const long double slack = (upper - lower) * 1e-9L;
    auto inside = [&](long double t) { return t >= lower - slack && t <= upper + slack; };
    for (std::size_t i = 0; i < plan.ticks.size(); ++i) {
        if (!inside(plan.ticks[i]) || (i > 0 && !(plan.ticks[i] > plan.ticks[i - 1])))
            Fail("a tick outside its axis or out of order");
        if (plan.labels[qsizetype(i)]
            != FormatChartNumber(static_cast<double>(plan.ticks[i]), separators, form))
            Fail("a label that is not its tick's value");
    }
    for (std::size_t i = 0; i < plan.subTicks.size(); ++i) {
        const long double t = plan.subTicks[i];
        if (!inside(t) || (i > 0 && !(t > plan.subTicks[i - 1]))
            || std::find(plan.ticks.begin(), plan.ticks.end(), t) != plan.ticks.end())
            Fail("a minor tick outside its axis, out of order or on a label");
    }
}

void FuzzTicks(FuzzedDataProvider& in, const ChartSeparators& separators)
{
    const AxisRange r = Range(in);
    const int pixels = in.ConsumeIntegralInRange(-2, 5000);
    const int gap = in.ConsumeIntegralInRange(0, 20);
    const TextMetrics font = AnyMetrics(in);
    const ChartNumberForm form
        = in.ConsumeBool() ? ChartNumberForm::Grouped : ChartNumberForm::Exponent;
    LabelRoom room;
    if (in.ConsumeBool())
        room = {in.ConsumeIntegralInRange(0, 100), in.ConsumeIntegralInRange(0, 100)};
    const TickPlan plan
        = PlanTicks(r.lower, r.upper, pixels, font.width, gap, separators, form, room);
    if (plan.ticks.empty())
        return;
    CheckPlan(plan, r.lower, r.upper, pixels, separators, form);
    // Labels apart by their extents and the gap, within the room at the ends.
    const long double perUnit = pixels / (r.upper - r.lower);
    for (std::size_t i = 0; i < plan.ticks.size(); ++i) {
        const int e = font.width(plan.labels[qsizetype(i)]);
        const long double at = (plan.ticks[i] - r.lower) * perUnit;
        if (at - e / 2.0L < -room.atLower - 1e-6L || pixels - at - e / 2.0L < -room.atUpper - 1e-6L)
            Fail("a label beyond the room at an end");
        if (i > 0) {
            const int before = font.width(plan.labels[qsizetype(i - 1)]);
            if ((plan.ticks[i] - plan.ticks[i - 1]) * perUnit < (before + e) / 2.0L + gap - 1e-6L)
                Fail("labels closer than their extents");
        }
    }
}

void FuzzLayout(FuzzedDataProvider& in, const ChartSeparators& separators)
{
    LayoutInput l;
    // From the smallest chart the layout is made for (the window's charts
    // are 297 x 185) up; titles as long as the window's.
    l.size = QSize(in.ConsumeIntegralInRange(200, 2000), in.ConsumeIntegralInRange(125, 1500));
    l.titleFont = FontMetrics(in);
    l.axisTitleFont = FontMetrics(in);
    l.labelFont = FontMetrics(in);
    l.legendFont = FontMetrics(in);
    // Titles that leave room, as the window's do: the chart's title within
    // two thirds of its width, each axis title within half its side.
    auto fitting = [](QString text, const TextMetrics& font, int room) {
        while (!text.isEmpty() && font.width(text) > room)
            text.chop(1);
        return text;
    };
    l.title = fitting(Text(in, 22), l.titleFont, l.size.width() * 2 / 3);
    l.bottomTitle = fitting(Text(in, 11), l.axisTitleFont, l.size.width() / 2);
    l.leftTitle = fitting(Text(in, 11), l.axisTitleFont, l.size.height() / 2);
    l.empty = in.ConsumeBool();
    // Without points the chart shows its default ranges.
    if (!l.empty) {
        l.bottomRange = Range(in);
        l.leftRange = Range(in);
    }
    std::vector<double> values(in.ConsumeIntegralInRange(1, 40));
    for (double& v : values)
        v = in.ConsumeProbability<double>() < 0.1 ? std::numeric_limits<double>::quiet_NaN()
                                                  : Value(in);
    l.firstValues = [&values](qsizetype count) {
        return std::vector<double>(
            values.begin(), values.begin() + std::min<qsizetype>(count, qsizetype(values.size())));
    };
    l.separators = separators;
    const ChartLayout c = LayOutChart(l);

    if (!l.empty) {
        CheckPlan(c.bottom, l.bottomRange.lower, l.bottomRange.upper, c.xr - c.xl, separators,
                  ChartNumberForm::Grouped);
        CheckPlan(c.left, l.leftRange.lower, l.leftRange.upper, c.yb - c.yt, separators,
                  c.leftForm);
    }
    if (c.bottomLabels.size() != c.bottom.ticks.size()
        || c.leftLabels.size() != c.left.ticks.size())
        Fail("a rectangle per label");

    // Every rectangle inside the chart, none over another.
    const QRect whole(QPoint(0, 0), l.size);
    std::vector<QRect> placed;
    std::vector<const char*> names;
    auto dump = [&] {
        std::fprintf(stderr, "chart %dx%d, plot %d..%d x %d..%d, left form %d, legend form %d\n",
                     l.size.width(), l.size.height(), c.xl, c.xr, c.yt, c.yb, int(c.leftForm),
                     int(c.legendForm));
        std::fprintf(stderr, "ranges [%.17Lg, %.17Lg] [%.17Lg, %.17Lg]\n", l.bottomRange.lower,
                     l.bottomRange.upper, l.leftRange.lower, l.leftRange.upper);
        for (const QString& t : c.left.labels)
            std::fprintf(stderr, "left label %s\n", qPrintable(t));
        for (const QString& t : c.bottom.labels)
            std::fprintf(stderr, "bottom label %s\n", qPrintable(t));
        for (const QString& t : c.legendTexts)
            std::fprintf(stderr, "legend row %s\n", qPrintable(t));
        std::fprintf(stderr, "titles '%s' '%s' '%s'\n", qPrintable(l.title),
                     qPrintable(l.bottomTitle), qPrintable(l.leftTitle));
    };
    auto place = [&](const QRect& r, const char* name) {
        if (r.isEmpty())
            return;
        if (!whole.contains(r)) {
            std::fprintf(stderr, "%s\n", name);
            dump();
            Fail("a rectangle outside the chart", r, whole);
        }
        for (std::size_t i = 0; i < placed.size(); ++i)
            if (r.intersects(placed[i])) {
                std::fprintf(stderr, "%s over %s\n", name, names[i]);
                dump();
                Fail("two rectangles over each other", r, placed[i]);
            }
        placed.push_back(r);
        names.push_back(name);
    };
    place(QRect(QPoint(c.xl - 1 - TickOut, c.yt), QPoint(c.xr, c.yb + 1 + TickOut)), "plot");
    if (!c.legend.isNull())
        place(c.legend.adjusted(0, 0, LegendShadow, LegendShadow), "legend");
    if (!l.title.isEmpty())
        place(c.title, "title");
    if (!l.bottomTitle.isEmpty())
        place(c.bottomTitle, "bottom title");
    if (!l.leftTitle.isEmpty())
        place(c.leftTitle, "left title");
    for (const QRect& r : c.bottomLabels)
        place(r, "bottom label");
    for (const QRect& r : c.leftLabels)
        place(r, "left label");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    static const ChartSeparators English {QStringLiteral(","), QStringLiteral(".")};
    static const ChartSeparators Russian {QString(QChar(0x00A0)), QStringLiteral(",")};
    const ChartSeparators& separators = in.ConsumeBool() ? Russian : English;
    if (in.ConsumeBool())
        FuzzTicks(in, separators);
    else
        FuzzLayout(in, separators);
    return 0;
}
