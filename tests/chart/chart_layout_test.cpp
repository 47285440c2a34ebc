// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's layout as a table, without pixels: for series from short
// values to the ends of a double, every text keeps its whole width, stays
// inside the chart and off every other text, the plot and the legend; every
// number reads its value; long numbers give way to the exponent form the
// labels first and the legend only when it must.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

#include <QString>
#include <gtest/gtest.h>

#include "chart/chart_layout.h"

using chart::AxisRange;
using chart::ChartLayout;
using chart::ChartNumberForm;
using chart::ChartSeparators;
using chart::LayOutChart;
using chart::LayoutInput;
using chart::LegendShadow;
using chart::TextMetrics;
using chart::TickOut;

// Found by argument-dependent lookup, so beside QRect.
static std::ostream& operator<<(std::ostream& out, const QRect& r)
{
    return out << r.left() << "," << r.top() << " " << r.width() << "x" << r.height();
}

namespace {

const ChartSeparators Russian {QString(QChar(0x00A0)), QStringLiteral(",")};

// Stand-ins for the fonts with the widths of the real ones' characters.
TextMetrics Font(int height, int ascent, int perChar)
{
    return TextMetrics {height, ascent, [perChar](const QString& s) {
                            int width = 0;
                            for (QChar c : s)
                                width += c == u',' || c == u'.' || c == QChar(0x00A0) ? 3
                                    : c == u'E'                                       ? 7
                                    : c == u'-'                                       ? 4
                                                                                      : perChar;
                            return width;
                        }};
}

// The first values of the time chart at a = 1, b = 0,1 and R as named, and
// of the b chart at a = 0, R = 10.
const std::vector<double> R4 {100,
                              154.74527193874277,
                              233.0830965049754,
                              342.15928682857771,
                              490.1380990845953,
                              686.00177847917791,
                              939.25716119256765,
                              1259.5652684737188,
                              1656.3192899177332,
                              2138.202689313488,
                              2712.7615416470117,
                              3386.0235044962546};
const std::vector<double> R25 {100,
                               967.15794961714244,
                               8090.3644958513614,
                               58469.626739576728,
                               365705.47822847427,
                               1987491.644375527,
                               9438840.2903677206,
                               39440174.715207994,
                               146095913.93077314,
                               483546321.96431828,
                               1441427635.3645546,
                               3900350370.9816709};
const std::vector<double> R40 {100,
                               1547.4527193874278,
                               20068.723310842634,
                               217364.71084415124,
                               1968178.3045965317,
                               14967223.458372097,
                               96281330.466625288,
                               528603832.57946742,
                               2501470469.350831,
                               10308946827.444372,
                               37383515525.558983,
                               120499309802.37169};
const std::vector<double> R100 {100,
                                3868.6317984685697,
                                117791.17894771769,
                                2794913.3797002072,
                                51642764.11858619,
                                747784547.99843335,
                                8579701211.7642097,
                                79090302189.426636,
                                594781435402.88452,
                                3706609622496.4053,
                                19439426686948.184,
                                87078663039324.797};
const std::vector<double> Tenfold {100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};

struct Case
{
    const char* name;
    QSize size;
    std::vector<double> ys;  // the series' first values
    AxisRange bottom, left;
    ChartNumberForm leftForm, legendForm;  // expected
    // The plot keeps a third of the width: false where even the exponent
    // form leaves the texts wider.
    bool wide;
};

// A failure and the test's listing name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Reads a label or a legend row back as a number.
long double ReadBack(QString text)
{
    text.remove(QChar(0x00A0));
    text.replace(u',', u'.');
    const QByteArray digits = text.toLatin1();
    char* end = nullptr;
    const long double v = std::strtold(digits.constData(), &end);
    return end == digits.constData() + digits.size() ? v : NAN;
}

// The text reads value: to the three decimals of the grouped form, or the
// fifteen significant digits of the exponent form.
bool Reads(const QString& text, long double value)
{
    const long double back = ReadBack(text);
    const long double tolerance = text.contains(u'E') ? std::fabs(value) * 1e-14L : 0.0005L;
    return std::fabs(back - value) <= tolerance;
}

class ChartLayoutCases : public testing::TestWithParam<Case>
{ };

TEST_P(ChartLayoutCases, EveryTextWholeAndApart)
{
    const Case& c = GetParam();
    LayoutInput in;
    in.size = c.size;
    in.titleFont = in.axisTitleFont = Font(14, 11, 7);
    in.labelFont = in.legendFont = Font(12, 10, 6);
    in.title = QStringLiteral("Численность от времени");
    in.bottomTitle = QStringLiteral("Время");
    in.leftTitle = QStringLiteral("Численность");
    in.empty = c.ys.empty();
    in.bottomRange = c.bottom;
    in.leftRange = c.left;
    in.firstValues = [&c](qsizetype count) {
        return std::vector<double>(c.ys.begin(),
                                   c.ys.begin() + std::min<qsizetype>(count, c.ys.size()));
    };
    in.separators = Russian;
    const ChartLayout l = LayOutChart(in);

    struct Placed
    {
        QString text;
        QRect rect;
        int width;  // what the text needs
    };
    std::vector<Placed> texts {
        {in.title, l.title, in.titleFont.width(in.title)},
        {in.bottomTitle, l.bottomTitle, in.axisTitleFont.width(in.bottomTitle)},
        // Turned: its length runs down the rect.
        {in.leftTitle, l.leftTitle, in.axisTitleFont.height},
    };
    EXPECT_GE(l.leftTitle.height(), in.axisTitleFont.width(in.leftTitle));
    ASSERT_EQ(l.bottomLabels.size(), l.bottom.ticks.size());
    ASSERT_EQ(l.leftLabels.size(), l.left.ticks.size());
    ASSERT_FALSE(l.left.ticks.empty());
    if (c.wide) {
        ASSERT_FALSE(l.bottom.ticks.empty());
    }
    for (std::size_t i = 0; i < l.bottomLabels.size(); ++i) {
        const QString& label = l.bottom.labels[qsizetype(i)];
        texts.push_back({label, l.bottomLabels[i], in.labelFont.width(label)});
        EXPECT_TRUE(Reads(label, l.bottom.ticks[i])) << label.toStdString();
    }
    for (std::size_t i = 0; i < l.leftLabels.size(); ++i) {
        const QString& label = l.left.labels[qsizetype(i)];
        texts.push_back({label, l.leftLabels[i], in.labelFont.width(label)});
        EXPECT_TRUE(Reads(label, l.left.ticks[i])) << label.toStdString();
    }

    // The legend: the first values, each read back whole, in a box that
    // holds its rows and keeps off the plot.
    const QRect whole(QPoint(0, 0), c.size);
    const QRect withAxes(QPoint(l.xl - 1 - TickOut, l.yt), QPoint(l.xr, l.yb + 1 + TickOut));
    const QRect shadowed = l.legend.adjusted(0, 0, LegendShadow, LegendShadow);
    if (c.ys.empty()) {
        EXPECT_TRUE(l.legend.isNull());
    } else {
        // About eleven rows at the window's size.
        ASSERT_GE(l.legendTexts.size(),
                  std::min<qsizetype>(c.size.height() / 22, qsizetype(c.ys.size())));
        EXPECT_TRUE(whole.contains(shadowed)) << shadowed;
        EXPECT_FALSE(shadowed.intersects(withAxes));
        EXPECT_GE(l.legend.top(), c.size.height() / 10);
        EXPECT_LE(l.legend.bottom(), l.yb + 1);
        for (qsizetype i = 0; i < l.legendTexts.size(); ++i) {
            const QString& row = l.legendTexts[i];
            const QRect& room = l.legendRows[std::size_t(i)];
            EXPECT_TRUE(Reads(row, c.ys[std::size_t(i)])) << row.toStdString();
            EXPECT_GE(room.width(), in.legendFont.width(row)) << row.toStdString();
            EXPECT_TRUE(l.legend.adjusted(1, 1, -1, -1).contains(room)) << room;
        }
    }
    EXPECT_EQ(l.leftForm, c.leftForm);
    EXPECT_EQ(l.legendForm, c.legendForm);
    if (c.wide) {
        EXPECT_GE(l.xr - l.xl, c.size.width() / 3);
    }
    EXPECT_TRUE(whole.contains(withAxes)) << withAxes;

    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Placed& t = texts[i];
        SCOPED_TRACE(t.text.toStdString());
        EXPECT_GE(t.rect.width(), t.width) << t.rect;
        EXPECT_TRUE(whole.contains(t.rect)) << t.rect;
        EXPECT_FALSE(t.rect.intersects(withAxes)) << t.rect;
        EXPECT_FALSE(t.rect.intersects(shadowed)) << t.rect;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(t.rect.intersects(texts[j].rect))
                << t.rect << " and " << texts[j].text.toStdString() << " " << texts[j].rect;
    }
}

constexpr double Max = 1.7976931348623157e308;
constexpr double Denormal = 4.9406564584124654e-324;
constexpr QSize Window(297, 185);
constexpr auto G = ChartNumberForm::Grouped;
constexpr auto X = ChartNumberForm::Exponent;

INSTANTIATE_TEST_SUITE_P(
    Series, ChartLayoutCases,
    testing::Values(
        // The starting values: grouped texts leave the plot wide.
        Case {"R4", Window, R4, {1, 100}, {100, 58865.061650806259}, G, G, true},
        // Labels of fourteen and sixteen digits switch; the legend's rows
        // of eleven digits would be no narrower with fifteen.
        Case {"R25", Window, R25, {1, 100}, {100, 63315807407798.578}, X, G, true},
        Case {"R40", Window, R40, {1, 100}, {100, 8129337513654919}, X, G, false},
        // Labels beyond 18 digits are in the exponent form anyway; the
        // legend's rows of fourteen digits switch.
        Case {"R100", Window, R100, {1, 100}, {100, 9.030706032447683e+19}, G, X, false},
        Case {"WholeDouble", Window, {Max, -Max, Max}, {1, 3}, {-Max, Max}, G, G, false},
        Case {"Denormals",
              Window,
              {Denormal, 1e-310, 2.2e-308},
              {1, 3},
              {Denormal, 2.2e-308},
              G,
              G,
              true},
        Case {"Negative", Window, {-5e6, -1234.5, -0.25}, {1, 3}, {-5e6, -0.25}, G, G, true},
        Case {"AllEqual", Window, {5, 5, 5}, {1, 3}, {4, 6}, G, G, true},
        Case {"OnePoint", Window, {100}, {0, 2}, {99, 101}, G, G, true},
        Case {"Empty", Window, {}, {}, {}, G, G, true},
        // The b chart of a = 0, R = 10, b from 0,1 to 1, and the time
        // chart of n = 20.
        Case {"BSweep", Window, Tenfold, {0.1, 1}, {100, 1e11}, X, G, true},
        Case {"TimeOfTenfold", Window, Tenfold, {1, 20}, {100, 1e21}, G, G, true},
        Case {"Small", QSize(220, 150), R40, {1, 2147483647}, {100, 8129337513654919}, X, G, false},
        // Zoomed so far in that the labels need seventeen digits: the
        // exponent form would not read their values, so the plot is all but
        // squeezed out.
        Case {"ZoomedFine", Window, R40, {1, 100}, {1e16 + 2, 1e16 + 18}, G, G, false},
        // Bottom labels as wide as the legend, whose last would reach past
        // the chart's edge at the plot's right end.
        Case {"WideBottomLabels", Window, {1, 2}, {0, 1e17}, {1, 2}, G, G, true},
        Case {"Tiny", QSize(200, 125), R4, {1, 100}, {100, 58865.061650806259}, X, G, false},
        Case {"Large", QSize(700, 450), R100, {1, 2147483647}, {100, 1e60}, G, G, true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Left labels of fifteen digits, zoomed in beside values near 1e300, leave
// no room for a legend of such values too: it keeps the first rows that fit
// beside a plot, and none when even the first does not.
struct CrowdedCase
{
    const char* name;
    std::vector<double> ys;
    qsizetype rows;  // expected legend rows
};

void PrintTo(const CrowdedCase& c, std::ostream* os)
{
    *os << c.name;
}

class CrowdedLegend : public testing::TestWithParam<CrowdedCase>
{ };

TEST_P(CrowdedLegend, KeepsTheRowsThatFit)
{
    const CrowdedCase& c = GetParam();
    LayoutInput in;
    in.size = QSize(297, 185);
    in.titleFont = in.axisTitleFont = Font(14, 11, 7);
    in.labelFont = in.legendFont = Font(12, 10, 6);
    in.title = QStringLiteral("Численность от времени");
    in.bottomTitle = QStringLiteral("Время");
    in.leftTitle = QStringLiteral("Численность");
    in.empty = false;
    in.bottomRange = {1, 100};
    const long double lower = -1.2345678901234567e300L;
    in.leftRange = {lower, lower - lower * 0x1p-60L * 1.5L};
    in.firstValues = [&c](qsizetype count) {
        return std::vector<double>(c.ys.begin(),
                                   c.ys.begin() + std::min<qsizetype>(count, c.ys.size()));
    };
    in.separators = Russian;
    const ChartLayout l = LayOutChart(in);

    EXPECT_EQ(l.legendTexts.size(), c.rows);
    EXPECT_EQ(l.legend.isNull(), c.rows == 0);
    ASSERT_FALSE(l.left.labels.isEmpty());
    EXPECT_TRUE(l.left.labels.front().contains(u'E'));
    const QRect withAxes(QPoint(l.xl - 1 - TickOut, l.yt), QPoint(l.xr, l.yb + 1 + TickOut));
    EXPECT_GE(l.xr - l.xl, 1);
    if (!l.legend.isNull()) {
        const QRect shadowed = l.legend.adjusted(0, 0, LegendShadow, LegendShadow);
        EXPECT_FALSE(shadowed.intersects(withAxes)) << shadowed << " " << withAxes;
        for (const QRect& label : l.leftLabels)
            EXPECT_FALSE(shadowed.intersects(label)) << label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, CrowdedLegend,
    testing::Values(CrowdedCase {"AllLong", {-1.2345678901234567e300, -2.2345678901234567e299}, 0},
                    CrowdedCase {"ShortFirst", {100, 1234.5, -1.2345678901234567e300, 5}, 2}),
    [](const testing::TestParamInfo<CrowdedCase>& info) { return std::string(info.param.name); });

}  // namespace
