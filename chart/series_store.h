// SPDX-License-Identifier: GPL-3.0-or-later
// The points of a chart's series, in ascending order of x, with the extremes
// of any run of them at hand in time that grows with the logarithm of its
// length.
//
// A store keeps its points one of two ways:
//   kept        every point is stored, 16 bytes a point;
//   trajectory  the points are the successive states of a recurrence: each x
//               is one more than the one before, each y is next(previous y).
//               Only the first y of every block of BlockSize points is kept
//               (a checkpoint) with the extremes of its block, 24 bytes a
//               block; a block's other points are recomputed from its
//               checkpoint when asked for. next is deterministic, so they are
//               bit for bit the points that were appended.
// 2^31 points of a trajectory take about 200 MB; the same kept, 32 GB.
//
// Either way the store may end in a cycle (repeatLast): its last points
// repeat, x rising by one a point, up to any count. Only the cycle's bounds
// are kept; a repeated point is read from the stored point it copies, and the
// extremes of a run of repeats from those of the cycle, so a series of 2^31
// points that settles early on a fixed point or a short cycle takes a few
// kilobytes and answers as fast as its stored prefix.
//
// Example: with next(y) = 2y, appending (1, 1), (2, 2), (3, 4), … keeps
// 1 for the first block; at(2) recomputes 1 → 2 → 4 and gives (3, 4).
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace chart {

class SeriesStore
{
public:
    static constexpr qsizetype BlockSize = 256;

    struct Point
    {
        double x;
        double y;
    };

    // The smallest and largest of a set of ys; a y that is not a number is
    // a gap in the line and counts for neither. -0 counts as below +0, so
    // the extremes of a set are the same bits in whatever order it is taken:
    // a repeated cycle of 0 and -0 answers as the points appended.
    struct Extremes
    {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();

        bool empty() const { return !(min <= max); }
        void take(double y)
        {
            if (y < min || (y == min && std::signbit(y)))
                min = y;
            if (y > max || (y == max && !std::signbit(y)))
                max = y;
        }
        void take(const Extremes& e)
        {
            if (e.min < min || (e.min == min && std::signbit(e.min)))
                min = e.min;
            if (e.max > max || (e.max == max && !std::signbit(e.max)))
                max = e.max;
        }
    };

    // What a chart keeps of an appended y: one that is not finite is a gap
    // in the line, not a number.
    static double GapOrValue(double y)
    {
        return std::isfinite(y) ? y : std::numeric_limits<double>::quiet_NaN();
    }

    using Next = std::function<double(double)>;

    // Empties the store. With next, the points to come are its trajectory:
    // the caller appends (x0, y0), (x0 + 1, next(y0)), … and nothing else.
    // next is pure (the same bits for the same argument on every call, no
    // other effect) and does not fail on those points: the store calls it
    // again to recompute them whenever they are read. Should it throw, the
    // read lets the exception through and the store stays as it was.
    void reset(Next next = {});
    bool isTrajectory() const { return static_cast<bool>(next_); }

    // Adds a point and returns its index. A trajectory takes points at its
    // end only; a kept store inserts a point whose x is below the last one's
    // in its place, after the points of equal x.
    // Not after repeatLast.
    qsizetype add(double x, double y);
    // A trajectory's next points (x, ys[0]), (x + 1, ys[1]), …: the same as
    // add() of each in turn, a y that is not finite taken as a gap, with the
    // extremes taken once a block instead of once a point. x counts only for
    // the first point of all, as with add().
    void addTrajectory(double x, std::span<const double> ys);
    // A run of a trajectory's points that lies in one block (the
    // trajectory's blocks are its points from the first by BlockSize): its
    // first y, and the extremes of its ys, each as GapOrValue makes it, as
    // Extremes::take() takes them one by one.
    struct Run
    {
        double first;
        Extremes extremes;
    };
    // The same with ys's runs already taken (TakeRuns takes them so):
    // Runs(stored, count) says how many runs the next count points fall
    // into. Whoever computes the ys can take them while the ys are still in
    // its cache, on its own thread, and the store then reads no y at all.
    // With another count of runs, the store takes them itself.
    void addTrajectory(double x, std::span<const double> ys, std::span<const Run> runs);
    static qsizetype Runs(qsizetype stored, qsizetype count)
    {
        if (count <= 0)
            return 0;
        const qsizetype first = std::min(count, BlockSize - stored % BlockSize);
        return 1 + (count - first + BlockSize - 1) / BlockSize;
    }
    // The runs of ys, the points after the first `stored` of a trajectory,
    // appended to runs: what addTrajectory takes, taken as it takes them.
    static void TakeRuns(qsizetype stored, std::span<const double> ys, std::vector<Run>& runs);
    // The last period points stored are one full cycle: the series goes on
    // repeating them, each x one more than the one before, until it holds
    // total points. Needs 1 <= period <= size() <= total and no repeats yet;
    // anything else changes nothing.
    //
    // Example: stored ys 5, 1, 2 with x 1, 2, 3 and repeatLast(2, 6) give
    // the points (1, 5), (2, 1), (3, 2), (4, 1), (5, 2), (6, 1).
    void repeatLast(qsizetype period, qsizetype total);

    qsizetype size() const { return size_; }
    Point at(qsizetype i) const;
    // Appends the points [first, last) to out, in order.
    void read(qsizetype first, qsizetype last, std::vector<Point>& out) const;
    // The extremes of the ys of the points [first, last).
    Extremes yExtremes(qsizetype first, qsizetype last) const;
    // The extremes of the xs, which are in ascending order.
    Extremes xExtremes() const;
    // The index of the first point whose x is not below x, or is above x;
    // size() when there is none.
    qsizetype lowerBound(double x) const;
    qsizetype upperBound(double x) const;

    // What draws the points with x in [lower, upper] over columns pixel
    // columns (lower on the first, upper on the last) exactly as drawing all
    // of them would, appended to out in order: one point beyond each end,
    // so the lines into the view are drawn; then every point in view, or,
    // where there are more than ExactPerColumn a column on average, per
    // column its first point, its lowest, its highest and its last point.
    // The line through them lights each column from its lowest point to its
    // highest, and joins a column's last point to the next one's first. The
    // lowest and highest stand at the first point's x.
    static constexpr qsizetype ExactPerColumn = 4;
    void sample(long double lower, long double upper, int columns, std::vector<Point>& out) const;

    // The bytes held for the points, capacity included.
    std::size_t bytes() const;

private:
    static constexpr int Levels = 4;  // BlockSize^4 points: more than 2^32

    // The stored point a point copies: itself unless it is a repeat.
    qsizetype source(qsizetype i) const
    {
        return i < stored_ ? i : cycleStart_ + (i - cycleStart_) % (stored_ - cycleStart_);
    }
    double xOf(qsizetype i) const;
    // Over stored points only.
    void readStored(qsizetype first, qsizetype last, std::vector<Point>& out) const;
    Extremes storedExtremes(qsizetype first, qsizetype last) const;
    // The bound of x in the points from index from on, whose xs are
    // x0, x0 + 1, …: the first not below x, or (above) the first above it.
    qsizetype stepBound(double x, double x0, qsizetype from, bool above) const;
    const double* block(qsizetype b) const;  // a trajectory block's ys
    // Calls f(i, end, ys) for the runs [i, end) of the trajectory points
    // [first, last) that lie in one block each, ys holding the run's ys.
    template <typename F>
    void forEachRun(qsizetype first, qsizetype last, F f) const;
    void scanPoints(qsizetype first, qsizetype last, Extremes& e) const;
    void scanLevel(int level, qsizetype first, qsizetype last, Extremes& e) const;
    void rebuildFrom(qsizetype index);
    // The extremes e of points from index on, within its block, into every
    // level above the points.
    void takeIntoLevels(qsizetype index, const Extremes& e);

    Next next_;
    qsizetype size_ = 0;    // the points, repeats included
    qsizetype stored_ = 0;  // the points appended
    // With repeats: the cycle is the stored points [cycleStart_, stored_).
    qsizetype cycleStart_ = 0;
    Extremes cycle_;
    std::vector<Point> points_;   // kept
    double x0_ = 0;               // trajectory: the first x
    std::vector<double> starts_;  // trajectory: each block's first y
    // levels_[0][b]: the extremes of block b; levels_[k][e]: of the
    // BlockSize entries of level k − 1 from e · BlockSize.
    std::vector<Extremes> levels_[Levels];

    // The last two trajectory blocks recomputed: queries walk left to right
    // and a pixel column's last block is the next column's first.
    struct Cached
    {
        qsizetype block = -1;
        std::vector<double> ys;
    };
    mutable Cached cache_[2];
    mutable int cacheNext_ = 0;
};

}  // namespace chart
