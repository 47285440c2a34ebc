// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view's drawing area as the screen shows it at the scale the
// test runs under (QT_SCALE_FACTOR), and as a screen reader reads it.
#include <QAccessible>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "window/drawing_area.h"

using window::DrawingArea;

namespace {

// A black shape of the picture, cut to its bounding box: its size and its
// pixels row by row ('#' black, '.' white).
struct Shape
{
    int width = 0;
    int height = 0;
    QByteArray pixels;
    bool touchesBorder = false;

    bool operator<(const Shape& other) const
    {
        return std::tie(width, height, pixels) < std::tie(other.width, other.height, other.pixels);
    }
};

bool Black(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

// The shapes of image's black pixels, each a set joined through their sides
// or corners.
std::vector<Shape> Shapes(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<int> mark(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    auto at = [w](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w)
            + static_cast<std::size_t>(x);
    };
    std::vector<Shape> shapes;
    int next = 0;
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (mark[at(x0, y0)] || !Black(image, x0, y0))
                continue;
            ++next;
            std::vector<std::pair<int, int>> todo {{x0, y0}}, all;
            mark[at(x0, y0)] = next;
            int left = x0, right = x0, top = y0, bottom = y0;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                all.emplace_back(x, y);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || mark[at(nx, ny)]
                            || !Black(image, nx, ny))
                            continue;
                        mark[at(nx, ny)] = next;
                        todo.emplace_back(nx, ny);
                    }
            }
            Shape shape;
            shape.width = right - left + 1;
            shape.height = bottom - top + 1;
            shape.pixels = QByteArray(shape.width * shape.height, '.');
            for (const auto& [x, y] : all)
                shape.pixels[(y - top) * shape.width + (x - left)] = '#';
            shape.touchesBorder = left == 0 || top == 0 || right == w - 1 || bottom == h - 1;
            shapes.push_back(shape);
        }
    }
    return shapes;
}

// The ring a circle is at scale 1, each pixel grown to a square of side.
Shape Ring(int side)
{
    Shape ring;
    ring.width = ring.height = 3 * side;
    ring.pixels = QByteArray(ring.width * ring.height, '#');
    for (int y = side; y < 2 * side; ++y)
        for (int x = side; x < 2 * side; ++x)
            ring.pixels[y * ring.width + x] = '.';
    return ring;
}

constexpr int Circles = 40;

// The first seed from 1 whose Circles circles stand apart from each other
// and from the border at scale 1: each of them a whole ring of its own.
std::uint32_t SeedOfApartCircles()
{
    for (std::uint32_t seed = 1;; ++seed) {
        DrawingArea area;
        area.resize(area.sizeHint());
        model::DotRandom rng(seed);
        area.clear();
        area.paintDots(rng, Circles);
        const std::vector<Shape> shapes = Shapes(area.image());
        const bool apart = shapes.size() == Circles
            && std::all_of(shapes.begin(), shapes.end(), [](const Shape& s) {
                               return !s.touchesBorder && !(s < Ring(1)) && !(Ring(1) < s);
                           });
        if (apart)
            return seed;
    }
}

}  // namespace

class DrawingAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void everyCircleIsTheSameRing();
    void pictureAtScaleOneAsPainted();
    void describesItsCircles();
};

// On the screen, at this run's scale: one shape for every circle, a ring of
// whole device pixels, and the picture whole inside the area.
void DrawingAreaTest::everyCircleIsTheSameRing()
{
    DrawingArea area;
    area.resize(area.sizeHint());
    model::DotRandom rng(SeedOfApartCircles());
    area.clear();
    area.paintDots(rng, Circles);
    const QImage screen = area.grab().toImage();
    const qreal ratio = area.devicePixelRatioF();
    QCOMPARE(screen.size(), QSize(qRound(329 * ratio), qRound(217 * ratio)));

    std::map<Shape, int> kinds;
    for (const Shape& shape : Shapes(screen))
        ++kinds[shape];
    QStringList seen;
    for (const auto& [shape, count] : kinds)
        seen << QStringLiteral("%1×%2 (%3 times)").arg(shape.width).arg(shape.height).arg(count);
    QVERIFY2(kinds.size() == 1, qPrintable(seen.join(u", ")));
    QCOMPARE(kinds.begin()->second, Circles);
    const Shape ring = Ring(DrawingArea::wholeScale(ratio));
    QVERIFY2(!(kinds.begin()->first < ring) && !(ring < kinds.begin()->first),
             qPrintable(seen.join(u", ")));
    QVERIFY2(ring.width >= 3 * ratio - 3 + 1e-9, "the rings are smaller than the scale needs");
}

// At scale 1 the screen shows the picture pixel for pixel, as painted.
void DrawingAreaTest::pictureAtScaleOneAsPainted()
{
    DrawingArea area;
    area.resize(area.sizeHint());
    model::DotRandom rng(7);
    area.clear();
    area.paintDots(rng, 30'000);
    const QImage picture = area.image();
    QCOMPARE(area.shown(1.0).convertToFormat(QImage::Format_RGB32), picture);
    // At any scale the picture's pixels are all there, each a square.
    for (const qreal ratio : {1.25, 1.5, 2.0, 2.75, 3.0}) {
        const QImage shown = area.shown(ratio);
        const int side = DrawingArea::wholeScale(ratio);
        const int left = (shown.width() - 329 * side) / 2;
        const int top = (shown.height() - 217 * side) / 2;
        QVERIFY(left >= 0 && top >= 0);
        QImage part = shown.copy(left, top, 329 * side, 217 * side).scaled(329, 217);
        part.setDevicePixelRatio(1);
        QCOMPARE(part.convertToFormat(QImage::Format_RGB32), picture);
    }
}

// A screen reader reads how many circles the last tick drew. (That it hears
// the change needs a live accessibility bridge, which the offscreen platform
// lacks: the end-to-end test through AT-SPI reads it after a tick.)
void DrawingAreaTest::describesItsCircles()
{
    DrawingArea area;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&area);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Кругов: 0"));

    model::DotRandom rng(1);
    area.clear();
    area.paintDots(rng, 59'049);
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Кругов: 59049"));
    area.clear();
    area.paintDots(rng, 100'000);  // painted the other way, backwards
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Кругов: 100000"));
    area.clear();
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Кругов: 0"));
}

QTEST_MAIN(DrawingAreaTest)
#include "drawing_area_test.moc"
