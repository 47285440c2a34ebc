// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/drawing_area.h"

#include <QAccessible>
#include <QColor>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace window {

namespace {

constexpr int AreaWidth = model::DotPicture::Width;
constexpr int AreaHeight = model::DotPicture::Height;

}  // namespace

DrawingArea::DrawingArea(QWidget* parent)
    : QWidget(parent)
{
    // Everything is painted by paintEvent; nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCount(0);
}

void DrawingArea::setCount(std::int64_t count)
{
    if (count == count_)
        return;
    count_ = count;
    setAccessibleDescription(QStringLiteral("Кругов: %1").arg(count));
    // A screen reader that listens hears of the change (Qt 6.4 sends no
    // event of its own for a new description).
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

DrawingArea::~DrawingArea() = default;

void DrawingArea::clear()
{
    if (!picture_) {
        picture_ = std::make_unique<model::DotPicture>();
        // The bytes are the colour indices: 0 white, 1 black.
        view_ = QImage(picture_->bits(), AreaWidth, AreaHeight, AreaWidth, QImage::Format_Indexed8);
        view_.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    picture_->clear();
    setCount(0);
    update();
}

void DrawingArea::paintDots(model::DotRandom& rng, std::int64_t count)
{
    if (!picture_)
        clear();
    picture_->paint(rng, count);
    setCount(std::max<std::int64_t>(count, 0));
    update();
}

QImage DrawingArea::image() const
{
    if (!picture_) {
        QImage white(AreaWidth, AreaHeight, QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }
    return view_.convertToFormat(QImage::Format_RGB32);
}

QSize DrawingArea::sizeHint() const
{
    return {AreaWidth, AreaHeight};
}

int DrawingArea::wholeScale(qreal ratio)
{
    // A hair below a whole number is that number: ratios come from
    // divisions of screen sizes.
    return std::max(1, static_cast<int>(std::floor(ratio + 1e-9)));
}

QImage DrawingArea::shown(qreal ratio) const
{
    const QSize device(qRound(width() * ratio), qRound(height() * ratio));
    QImage shown(device, QImage::Format_RGB32);
    shown.setDevicePixelRatio(ratio);
    QPainter painter(&shown);
    paintOn(painter, ratio);
    return shown;
}

void DrawingArea::paintOn(QPainter& painter, qreal ratio) const
{
    painter.fillRect(rect(), Qt::white);
    if (!picture_)
        return;
    const int whole = wholeScale(ratio);
    if (whole == 1 && ratio == 1.0) {
        painter.drawImage(QPoint(0, 0), view_);
        return;
    }
    // The picture at whole device pixels a pixel, laid 1:1 on the device
    // pixels, centred in the area (left and top, by half a device pixel,
    // where the margin is odd).
    QImage scaled = view_.scaled(AreaWidth * whole, AreaHeight * whole);
    scaled.setDevicePixelRatio(ratio);
    const int left = (qRound(AreaWidth * ratio) - scaled.width()) / 2;
    const int top = (qRound(AreaHeight * ratio) - scaled.height()) / 2;
    painter.drawImage(QPointF(left / ratio, top / ratio), scaled);
}

void DrawingArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintOn(painter, devicePixelRatioF());
}

}  // namespace window
