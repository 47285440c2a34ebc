// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/series_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace chart {

namespace {

constexpr qsizetype B = SeriesStore::BlockSize;

// The extremes of ys with each y as GapOrValue makes it, the same bits as
// taking them one by one. On the integral path a generation costs about
// 25 ns, and taking a point at a time (a finiteness test and four compares
// with their signs) cost a tenth of that; two lanes without a branch cost a
// few hundredths.
SeriesStore::Extremes ExactExtremesOf(const double* ys, std::size_t count)
{
    SeriesStore::Extremes e;
    std::size_t k = 0;
#if defined(__SSE2__)
    if (count >= 2) {
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
        const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
        const __m128d inf = _mm_set1_pd(std::numeric_limits<double>::infinity());
        const __m128d zero = _mm_setzero_pd();
        __m128d lo = inf, hi = _mm_sub_pd(zero, inf);
        const __m128d noneLo = lo, noneHi = hi;
        // The sign bit of a lane's negative (positive) is set once it has
        // seen a -0 (a +0): min and max leave the sign of equal zeros to
        // their operands' order, and Extremes does not.
        __m128d negative = zero, positive = zero;
        for (; k + 2 <= count; k += 2) {
            const __m128d y = _mm_loadu_pd(ys + k);
            // Not a number and the infinities are gaps: all bits clear.
            const __m128d finite = _mm_cmple_pd(_mm_and_pd(y, magnitude), largest);
            lo = _mm_min_pd(lo, _mm_or_pd(_mm_and_pd(finite, y), _mm_andnot_pd(finite, noneLo)));
            hi = _mm_max_pd(hi, _mm_or_pd(_mm_and_pd(finite, y), _mm_andnot_pd(finite, noneHi)));
            const __m128d isZero = _mm_cmpeq_pd(y, zero);
            negative = _mm_or_pd(negative, _mm_and_pd(isZero, y));
            positive = _mm_or_pd(positive, _mm_andnot_pd(y, isZero));
        }
        alignas(16) double l[2], h[2], n[2], p[2];
        _mm_store_pd(l, lo);
        _mm_store_pd(h, hi);
        _mm_store_pd(n, negative);
        _mm_store_pd(p, positive);
        e.min = std::min(l[0], l[1]);
        e.max = std::max(h[0], h[1]);
        if (e.min == 0)
            e.min = std::signbit(n[0]) || std::signbit(n[1]) ? -0.0 : 0.0;
        if (e.max == 0)
            e.max = std::signbit(p[0]) || std::signbit(p[1]) ? 0.0 : -0.0;
    }
#endif
    for (; k < count; ++k)
        e.take(SeriesStore::GapOrValue(ys[k]));
    return e;
}

// The same, first by plain minima and maxima, four lanes at a time: a y that
// is not a number leaves them as they are, as a gap should. They differ from
// the exact rule only where an extreme is an infinity (a gap too) or a zero
// (whose sign the order of equal zeros would decide), and such a run is
// taken again by the rule. A population is never either, bar a series that
// dies out, so a run of them costs about a third of the rule's.
SeriesStore::Extremes ExtremesOf(const double* ys, std::size_t count)
{
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128d inf = _mm_set1_pd(std::numeric_limits<double>::infinity());
        const __m128d minusInf = _mm_set1_pd(-std::numeric_limits<double>::infinity());
        __m128d lo0 = inf, lo1 = inf, hi0 = minusInf, hi1 = minusInf;
        std::size_t k = 0;
        // minpd and maxpd give their second operand when either is not a
        // number: the extreme so far.
        for (; k + 4 <= count; k += 4) {
            const __m128d y0 = _mm_loadu_pd(ys + k);
            const __m128d y1 = _mm_loadu_pd(ys + k + 2);
            lo0 = _mm_min_pd(y0, lo0);
            hi0 = _mm_max_pd(y0, hi0);
            lo1 = _mm_min_pd(y1, lo1);
            hi1 = _mm_max_pd(y1, hi1);
        }
        for (; k + 2 <= count; k += 2) {
            const __m128d y = _mm_loadu_pd(ys + k);
            lo0 = _mm_min_pd(y, lo0);
            hi0 = _mm_max_pd(y, hi0);
        }
        alignas(16) double l[4], h[4];
        _mm_store_pd(l, lo0);
        _mm_store_pd(l + 2, lo1);
        _mm_store_pd(h, hi0);
        _mm_store_pd(h + 2, hi1);
        SeriesStore::Extremes e;
        for (int lane = 0; lane < 4; ++lane) {
            e.min = l[lane] < e.min ? l[lane] : e.min;
            e.max = h[lane] > e.max ? h[lane] : e.max;
        }
        for (; k < count; ++k) {
            const double y = ys[k];
            e.min = y < e.min ? y : e.min;
            e.max = y > e.max ? y : e.max;
        }
        const bool plain = e.min != 0 && e.max != 0
            && e.min != -std::numeric_limits<double>::infinity()
            && e.max != std::numeric_limits<double>::infinity();
        // Only not-a-numbers: the loop's starting values, as the rule leaves
        // them too.
        if (plain)
            return e;
    }
#endif
    return ExactExtremesOf(ys, count);
}

}  // namespace

void SeriesStore::reset(Next next)
{
    next_ = std::move(next);
    size_ = 0;
    stored_ = 0;
    cycleStart_ = 0;
    cycle_ = Extremes {};
    // Give the memory back: a long series must not pin its old buffers.
    std::vector<Point>().swap(points_);
    std::vector<double>().swap(starts_);
    for (auto& level : levels_)
        std::vector<Extremes>().swap(level);
    for (Cached& c : cache_) {
        c.block = -1;
        c.ys.clear();
    }
    x0_ = 0;
}

qsizetype SeriesStore::add(double x, double y)
{
    Q_ASSERT(size_ == stored_);
    const qsizetype index = stored_;
    if (next_) {
        if (index == 0)
            x0_ = x;
        if (index % B == 0)
            starts_.push_back(y);
    } else if (index > 0 && x < points_.back().x) {
        // Out of order: in its place, after the points of equal x.
        const auto at = std::upper_bound(points_.begin(), points_.end(), x,
                                         [](double v, const Point& p) { return v < p.x; });
        const qsizetype inserted = at - points_.begin();
        points_.insert(at, Point {x, y});
        size_ = ++stored_;
        rebuildFrom(inserted);
        return inserted;
    } else {
        points_.push_back(Point {x, y});
    }
    size_ = ++stored_;
    Extremes e;
    e.take(y);
    takeIntoLevels(index, e);
    return index;
}

void SeriesStore::takeIntoLevels(qsizetype index, const Extremes& e)
{
    for (auto& level : levels_) {
        index /= B;
        if (qsizetype(level.size()) <= index)
            level.emplace_back();
        level[std::size_t(index)].take(e);
    }
}

void SeriesStore::addTrajectory(double x, std::span<const double> ys)
{
    addTrajectory(x, ys, {});
}

void SeriesStore::addTrajectory(double x, std::span<const double> ys, std::span<const Run> runs)
{
    Q_ASSERT(next_ && size_ == stored_);
    if (stored_ == 0 && !ys.empty())
        x0_ = x;
    const bool taken = qsizetype(runs.size()) == Runs(stored_, qsizetype(ys.size()));
    std::size_t i = 0;
    for (std::size_t run = 0; i < ys.size(); ++run) {
        // The points up to the end of the block the next one falls in.
        const qsizetype index = stored_;
        const std::size_t count = std::min(ys.size() - i, std::size_t(B - index % B));
        if (index % B == 0)
            starts_.push_back(GapOrValue(taken ? runs[run].first : ys[i]));
        const Extremes e = taken ? runs[run].extremes : ExtremesOf(ys.data() + i, count);
        stored_ += qsizetype(count);
        size_ = stored_;
        takeIntoLevels(index, e);
        i += count;
    }
}

void SeriesStore::TakeRuns(qsizetype stored, std::span<const double> ys, std::vector<Run>& runs)
{
    for (std::size_t i = 0; i < ys.size();) {
        const std::size_t count
            = std::min(ys.size() - i, std::size_t(B - (stored + qsizetype(i)) % B));
        runs.push_back({ys[i], ExtremesOf(ys.data() + i, count)});
        i += count;
    }
}

void SeriesStore::rebuildFrom(qsizetype index)
{
    // Every entry from the one holding index on, level by level.
    qsizetype from = index / B;
    for (int k = 0; k < Levels; ++k) {
        auto& level = levels_[k];
        const qsizetype below = k == 0 ? stored_ : qsizetype(levels_[k - 1].size());
        level.resize(std::size_t((below + B - 1) / B));
        for (qsizetype e = from; e < qsizetype(level.size()); ++e) {
            Extremes x;
            const qsizetype first = e * B;
            const qsizetype last = std::min(below, first + B);
            if (k == 0)
                scanPoints(first, last, x);
            else
                for (qsizetype i = first; i < last; ++i)
                    x.take(levels_[k - 1][std::size_t(i)]);
            level[std::size_t(e)] = x;
        }
        from /= B;
    }
}

void SeriesStore::repeatLast(qsizetype period, qsizetype total)
{
    if (size_ != stored_ || period < 1 || period > stored_ || total <= stored_)
        return;
    cycleStart_ = stored_ - period;
    cycle_ = storedExtremes(cycleStart_, stored_);
    size_ = total;
}

double SeriesStore::xOf(qsizetype i) const
{
    if (next_)
        return x0_ + double(i);
    if (i < stored_)
        return points_[std::size_t(i)].x;
    return points_.back().x + double(i - stored_ + 1);
}

const double* SeriesStore::block(qsizetype b) const
{
    const qsizetype count = std::min(B, stored_ - b * B);
    for (const Cached& c : cache_) {
        if (c.block == b && qsizetype(c.ys.size()) >= count)
            return c.ys.data();
    }
    Cached& c = cache_[cacheNext_];
    cacheNext_ = 1 - cacheNext_;
    // Named for its block only once whole: should next throw, the entry
    // holds no block.
    c.block = -1;
    c.ys.resize(std::size_t(count));
    double y = starts_[std::size_t(b)];
    c.ys[0] = y;
    for (qsizetype i = 1; i < count; ++i) {
        y = next_(y);
        c.ys[std::size_t(i)] = y;
    }
    c.block = b;
    return c.ys.data();
}

SeriesStore::Point SeriesStore::at(qsizetype i) const
{
    const qsizetype j = source(i);
    const double y = next_ ? block(j / B)[j % B] : points_[std::size_t(j)].y;
    return Point {xOf(i), y};
}

void SeriesStore::read(qsizetype first, qsizetype last, std::vector<Point>& out) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, size_);
    if (first >= last)
        return;
    // Grow geometrically: callers read a few points at a time.
    const std::size_t need = out.size() + std::size_t(last - first);
    if (need > out.capacity())
        out.reserve(std::max(need, 2 * out.capacity()));
    readStored(first, std::min(last, stored_), out);
    // The repeats, a stretch of the cycle at a time, with their own xs.
    for (qsizetype i = std::max(first, stored_); i < last;) {
        const qsizetype j = source(i);
        const qsizetype n = std::min(last - i, stored_ - j);
        const std::size_t at = out.size();
        readStored(j, j + n, out);
        for (qsizetype k = 0; k < n; ++k)
            out[at + std::size_t(k)].x = xOf(i + k);
        i += n;
    }
}

template <typename F>
void SeriesStore::forEachRun(qsizetype first, qsizetype last, F f) const
{
    for (qsizetype i = first; i < last;) {
        const qsizetype b = i / B;
        const qsizetype end = std::min(last, (b + 1) * B);
        f(i, end, block(b) + (i - b * B));
        i = end;
    }
}

void SeriesStore::readStored(qsizetype first, qsizetype last, std::vector<Point>& out) const
{
    if (first >= last)
        return;
    if (!next_) {
        out.insert(out.end(), points_.begin() + first, points_.begin() + last);
        return;
    }
    forEachRun(first, last, [&](qsizetype i, qsizetype end, const double* ys) {
        for (qsizetype k = i; k < end; ++k)
            out.push_back(Point {xOf(k), ys[k - i]});
    });
}

void SeriesStore::scanPoints(qsizetype first, qsizetype last, Extremes& e) const
{
    if (!next_) {
        for (qsizetype i = first; i < last; ++i)
            e.take(points_[std::size_t(i)].y);
        return;
    }
    forEachRun(first, last, [&](qsizetype i, qsizetype end, const double* ys) {
        for (qsizetype k = 0; k < end - i; ++k)
            e.take(ys[k]);
    });
}

void SeriesStore::scanLevel(int k, qsizetype first, qsizetype last, Extremes& e) const
{
    // Entries [first, last) of level k: the ends one by one, the whole
    // groups between them through the level above.
    if (first >= last)
        return;
    const auto& level = levels_[k];
    const qsizetype up = (first + B - 1) / B;
    const qsizetype down = last / B;
    if (k + 1 == Levels || up >= down) {
        for (qsizetype i = first; i < last; ++i)
            e.take(level[std::size_t(i)]);
        return;
    }
    for (qsizetype i = first; i < up * B; ++i)
        e.take(level[std::size_t(i)]);
    scanLevel(k + 1, up, down, e);
    for (qsizetype i = down * B; i < last; ++i)
        e.take(level[std::size_t(i)]);
}

SeriesStore::Extremes SeriesStore::yExtremes(qsizetype first, qsizetype last) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, size_);
    Extremes e = storedExtremes(first, std::min(last, stored_));
    first = std::max(first, stored_);
    if (first >= last)
        return e;
    // Repeats: a whole cycle or more has the cycle's extremes; less is one
    // stretch of the cycle, or its end and then its start.
    if (last - first >= stored_ - cycleStart_) {
        e.take(cycle_);
        return e;
    }
    const qsizetype from = source(first);
    const qsizetype to = source(last - 1);
    if (from <= to) {
        e.take(storedExtremes(from, to + 1));
    } else {
        e.take(storedExtremes(from, stored_));
        e.take(storedExtremes(cycleStart_, to + 1));
    }
    return e;
}

SeriesStore::Extremes SeriesStore::storedExtremes(qsizetype first, qsizetype last) const
{
    Extremes e;
    if (first >= last)
        return e;
    // Whole blocks come from their extremes; only the partial blocks at the
    // ends are read point by point.
    const qsizetype up = (first + B - 1) / B;
    const qsizetype down = last / B;
    if (up >= down) {
        scanPoints(first, last, e);
        return e;
    }
    scanPoints(first, up * B, e);
    scanLevel(0, up, down, e);
    scanPoints(down * B, last, e);
    return e;
}

qsizetype SeriesStore::stepBound(double x, double x0, qsizetype from, bool above) const
{
    if (std::isnan(x))
        return size_;
    const double k = above ? std::floor(x - x0) + 1 : std::ceil(x - x0);
    if (!(k > 0))
        return from;
    return k >= double(size_ - from) ? size_ : from + qsizetype(k);
}

qsizetype SeriesStore::lowerBound(double x) const
{
    if (next_)
        return stepBound(x, x0_, 0, false);
    if (size_ > stored_ && x > points_.back().x)
        return stepBound(x, points_.back().x, stored_ - 1, false);
    return std::lower_bound(points_.begin(), points_.end(), x,
                            [](const Point& p, double v) { return p.x < v; })
        - points_.begin();
}

qsizetype SeriesStore::upperBound(double x) const
{
    if (next_)
        return stepBound(x, x0_, 0, true);
    if (size_ > stored_ && x >= points_.back().x)
        return stepBound(x, points_.back().x, stored_ - 1, true);
    return std::upper_bound(points_.begin(), points_.end(), x,
                            [](double v, const Point& p) { return v < p.x; })
        - points_.begin();
}

SeriesStore::Extremes SeriesStore::xExtremes() const
{
    Extremes e;
    if (size_ > 0) {
        e.take(xOf(0));
        e.take(xOf(size_ - 1));
    }
    return e;
}

void SeriesStore::sample(long double lower, long double upper, int columns,
                         std::vector<Point>& out) const
{
    qsizetype i = lowerBound(double(lower));
    const qsizetype end = upperBound(double(upper));
    if (i > 0)
        read(i - 1, i, out);
    if (end - i <= ExactPerColumn * columns) {
        read(i, end, out);
    } else {
        const long double perColumn = (upper - lower) / std::max(1, columns - 1);
        for (int c = 0; c < columns && i < end; ++c) {
            const qsizetype next = c + 1 == columns
                ? end
                : std::min(end, lowerBound(double(lower + (c + 0.5L) * perColumn)));
            if (next <= i)
                continue;
            if (next - i <= ExactPerColumn) {
                read(i, next, out);
            } else {
                const Point first = at(i);
                const Extremes e = yExtremes(i, next);
                out.push_back(first);
                if (!e.empty()) {
                    out.push_back({first.x, e.min});
                    out.push_back({first.x, e.max});
                }
                out.push_back(at(next - 1));
            }
            i = next;
        }
    }
    if (end < size_)
        read(end, end + 1, out);
}

std::size_t SeriesStore::bytes() const
{
    std::size_t n = points_.capacity() * sizeof(Point) + starts_.capacity() * sizeof(double);
    for (const auto& level : levels_)
        n += level.capacity() * sizeof(Extremes);
    for (const Cached& c : cache_)
        n += c.ys.capacity() * sizeof(double);
    return n;
}

}  // namespace chart
