// SPDX-License-Identifier: GPL-3.0-or-later
#include "drawing_area.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int AreaWidth = model::DotPicture::Width;
constexpr int AreaHeight = model::DotPicture::Height;

}  // namespace

DrawingArea::DrawingArea(QWidget* parent)
    : QWidget(parent)
{
    // Everything is painted by paintEvent; nothing behind needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    update();
}

void DrawingArea::paintDots(model::DotRandom& rng, std::int64_t count)
{
    if (!picture_)
        clear();
    picture_->paint(rng, count);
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

void DrawingArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Beyond the picture (a larger widget) and before its first use: white.
    painter.fillRect(event->rect(), Qt::white);
    if (picture_)
        painter.drawImage(QPoint(0, 0), view_);
}
