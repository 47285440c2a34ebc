// SPDX-License-Identifier: GPL-3.0-or-later
// A line chart of one series with the classic look: grey panel, title,
// a legend of the points' values, left and bottom axes scaled exactly to the
// data, mouse zoom and scroll.
//
// Every text (title, axis titles, labels, legend rows) is painted whole,
// inside the chart and over no other text and no part of the plot: the left
// margin is as wide as the widest left label, the legend as wide as its
// widest row, each axis title its full length, and the plot gets what is
// left. Numbers read "#,##0.###" in the separators handed to
// setSeparators(); one of more than 18 integer digits, which grouping would
// make a line of digits, reads with 15 significant digits and an exponent
// ("1,7E308").
//
// Where grouped numbers would leave the plot narrower than a third of the
// chart's width, the left labels take that exponent form too ("8E15" for
// "8 000 000 000 000 000"), as long as each of them still reads its tick's
// exact value; if the plot is still narrower than a third, so do the legend
// rows where that form is the shorter ("1,23456789012346E17" for
// "123 456 789 012 345 680", while "100" stays). A third because it is what
// the texts leave at the window's 297-px charts with the starting values (so
// they look as always), and at that width, about 100 px, the plot still
// shows three to five bottom labels and the shape of a hundred generations,
// one a pixel; narrower, the line is a smear beside a column of digits.
// Every number shown equals the value it stands for in its form: nothing is
// cut off.
//
// At any display scale the lines stay crisp, each one width all along and
// as wide as the others of its kind: they are painted on whole device
// pixels. A line one logical pixel wide (the outline, the grid, the ticks,
// the bevel, the legend's frame and line samples, the zoom rectangle) is
// round(scale) device pixels wide, one at least, and starts at the device
// pixel where its logical pixel starts; the axis lines are twice that. The
// series' line is one device pixel wide at every scale, through the device
// pixels its values map to. At scale 1 all of these are the logical pixels.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "chart/line_chart_format.h"
#include "chart/series_store.h"

namespace chart {

class LineChart : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString bottomAxisTitle READ bottomAxisTitle WRITE setBottomAxisTitle)
    Q_PROPERTY(QString leftAxisTitle READ leftAxisTitle WRITE setLeftAxisTitle)

public:
    explicit LineChart(QWidget* parent = nullptr);
    ~LineChart() override;

    QString title() const;
    void setTitle(const QString& title);
    QString bottomAxisTitle() const;
    void setBottomAxisTitle(const QString& title);
    QString leftAxisTitle() const;
    void setLeftAxisTitle(const QString& title);
    // The separators every number is written with: labels, legend and
    // description. The chart lays itself out again when they change.
    ChartSeparators separators() const;
    void setSeparators(const ChartSeparators& separators);

    // The series' two operations. Both only mark the chart for repainting:
    // the points of one command appear together at the next repaint.
    // Points are kept in ascending order of x (a point with a smaller x than
    // the last is inserted in its place); a point whose x is not finite is
    // dropped, a y that is not finite is kept as a gap in the line.
    void clear();
    void append(double x, double y);
    // The points (x, ys[0]), (x + 1, ys[1]), …: the same as append() of
    // each in turn; for a trajectory (below) at a small part of the cost a
    // point. Painted when the window next paints the chart, as any change;
    // with Repaint::Later not asked for here: a caller that appends often
    // and repaints at its own pace (update()) saves the repaints between.
    enum class Repaint { Now, Later };
    void appendTrajectory(double x, std::span<const double> ys, Repaint repaint = Repaint::Now);
    // The same with the runs of ys already taken, as
    // SeriesStore::addTrajectory takes them.
    void appendTrajectory(double x, std::span<const double> ys,
                          std::span<const SeriesStore::Run> runs, Repaint repaint);
    // Clears the series for the trajectory of a recurrence: the points
    // appended until the next clear are (x0, y0), (x0 + 1, next(y0)),
    // (x0 + 2, next(next(y0))), … The chart then keeps a checkpoint and the
    // extremes of every 256 points instead of the points, and recomputes what
    // it shows, so a series of 2^31 points takes about 200 MB. The picture is
    // the same as for the same points appended after clear().
    // next's contract: it is pure, giving the same bits for the same argument
    // on every call and changing nothing else, and it does not fail on the
    // trajectory's points. The chart calls it again, on the thread it lives in,
    // whenever it paints, lays itself out, is zoomed or scrolled, or is asked
    // for a point, for as long as it holds the series. Should it throw all
    // the same, painting and the mouse catch it and the chart shows what it
    // knows without it (its axes, no legend and no line) until the series
    // changes; yValue() lets it through to its caller.
    void beginTrajectory(std::function<double(double)> next);
    // The last `period` points appended are one full cycle of the
    // trajectory: the series goes on repeating them, x still rising by one
    // a point, until it holds `total` points (total >= count(); period >= 1,
    // period <= count(); other arguments change nothing). Nothing is
    // recomputed or stored per repeated point: extremes, autoscale, legend,
    // each pixel column's true range and zoomed points come from the stored
    // prefix and cycle. Like append(), it only marks the chart for
    // repainting; append() is not called again until the next clear() or
    // beginTrajectory().
    void repeatLastPoints(qsizetype period, qsizetype total);

    qsizetype count() const;
    double xValue(qsizetype i) const;
    double yValue(qsizetype i) const;

    // What the chart shows at its present size, brought up to date first.
    struct Axis
    {
        double lower = 0;  // the range, in the points' own values
        double upper = 0;
        QVector<double> ticks;  // the labelled values
        QStringList labels;
    };
    Axis bottomAxis() const;
    Axis leftAxis() const;
    QStringList legendRows() const;  // empty when there is no legend
    QRect legendRect() const;        // the white box, without its shadow
    // The pixel columns of the first and last points (left(), right()) and
    // the pixel rows of the highest and lowest (top(), bottom()).
    QRect plotRect() const;
    // True after a zoom or scroll, until the automatic scale is restored.
    bool hasKeptRange() const;
    // What a sighted reader reads off the chart, in words, for a screen
    // reader: how many points, the xs from the first to the last, the ys
    // from the lowest to the highest (each axis by its title), and the
    // legend's rows, every number in the chart's own form:
    // "4 точки. Время: от 1 до 4. Численность: от 1 до 5. Легенда: 1; 3; 2; 5."
    // A screen reader hears of a change at the repaint that shows it.
    QString description() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace chart
