// SPDX-License-Identifier: GPL-3.0-or-later
#include "series_store.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr qsizetype B = SeriesStore::BlockSize;

}  // namespace

void SeriesStore::reset(Next next)
{
    next_ = std::move(next);
    size_ = 0;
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
    const qsizetype index = size_;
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
        ++size_;
        rebuildFrom(inserted);
        return inserted;
    } else {
        points_.push_back(Point {x, y});
    }
    ++size_;
    qsizetype e = index;
    for (auto& level : levels_) {
        e /= B;
        if (qsizetype(level.size()) <= e)
            level.emplace_back();
        level[std::size_t(e)].take(y);
    }
    return index;
}

void SeriesStore::rebuildFrom(qsizetype index)
{
    // Every entry from the one holding index on, level by level.
    qsizetype from = index / B;
    for (int k = 0; k < Levels; ++k) {
        auto& level = levels_[k];
        const qsizetype below = k == 0 ? size_ : qsizetype(levels_[k - 1].size());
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

double SeriesStore::xOf(qsizetype i) const
{
    return next_ ? x0_ + double(i) : points_[std::size_t(i)].x;
}

const double* SeriesStore::block(qsizetype b) const
{
    const qsizetype count = std::min(B, size_ - b * B);
    for (const Cached& c : cache_) {
        if (c.block == b && qsizetype(c.ys.size()) >= count)
            return c.ys.data();
    }
    Cached& c = cache_[cacheNext_];
    cacheNext_ = 1 - cacheNext_;
    c.block = b;
    c.ys.resize(std::size_t(count));
    double y = starts_[std::size_t(b)];
    c.ys[0] = y;
    for (qsizetype i = 1; i < count; ++i) {
        y = next_(y);
        c.ys[std::size_t(i)] = y;
    }
    return c.ys.data();
}

SeriesStore::Point SeriesStore::at(qsizetype i) const
{
    if (!next_)
        return points_[std::size_t(i)];
    return Point {xOf(i), block(i / B)[i % B]};
}

void SeriesStore::read(qsizetype first, qsizetype last, std::vector<Point>& out) const
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, size_);
    if (first >= last)
        return;
    if (!next_) {
        out.insert(out.end(), points_.begin() + first, points_.begin() + last);
        return;
    }
    out.reserve(out.size() + std::size_t(last - first));
    for (qsizetype i = first; i < last;) {
        const qsizetype b = i / B;
        const double* ys = block(b);
        const qsizetype end = std::min(last, (b + 1) * B);
        for (; i < end; ++i)
            out.push_back(Point {xOf(i), ys[i - b * B]});
    }
}

void SeriesStore::scanPoints(qsizetype first, qsizetype last, Extremes& e) const
{
    if (!next_) {
        for (qsizetype i = first; i < last; ++i)
            e.take(points_[std::size_t(i)].y);
        return;
    }
    for (qsizetype i = first; i < last;) {
        const qsizetype b = i / B;
        const double* ys = block(b);
        const qsizetype end = std::min(last, (b + 1) * B);
        for (; i < end; ++i)
            e.take(ys[i - b * B]);
    }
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
    Extremes e;
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, size_);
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

qsizetype SeriesStore::lowerBound(double x) const
{
    if (next_) {
        if (!(x > x0_))
            return std::isnan(x) ? size_ : 0;
        const double i = std::ceil(x - x0_);
        return i >= double(size_) ? size_ : qsizetype(i);
    }
    return std::lower_bound(points_.begin(), points_.end(), x,
                            [](const Point& p, double v) { return p.x < v; })
        - points_.begin();
}

qsizetype SeriesStore::upperBound(double x) const
{
    if (next_) {
        if (!(x >= x0_))
            return std::isnan(x) ? size_ : 0;
        const double i = std::floor(x - x0_) + 1;
        return i >= double(size_) ? size_ : qsizetype(i);
    }
    return std::upper_bound(points_.begin(), points_.end(), x,
                            [](double v, const Point& p) { return v < p.x; })
        - points_.begin();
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
