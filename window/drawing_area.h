// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view's drawing area: shows the circles of the last tick.
//
// The picture is created white at its first use (the first clear); before
// that the area shows plain white. Painting only changes the picture and
// schedules a repaint, so a tick's whole picture reaches the screen at once.
//
// On a screen that scales, every pixel of the picture is shown as a square
// of the largest whole number of device pixels the scale holds, the picture
// centred in the area: every circle is then the same ring, sharp, where a
// scale such as 1.5 would make some pixels one device pixel wide and others
// two. Below a scale of 2 the picture thus keeps its size at scale 1 inside
// a larger white area.
//
// A screen reader reads the area's accessible description: how many
// circles the last tick drew.
#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "model/dot_picture.h"

namespace window {

class DrawingArea : public QWidget
{
    Q_OBJECT

public:
    explicit DrawingArea(QWidget* parent = nullptr);
    ~DrawingArea() override;

    // Every pixel white; creates the picture on the first call.
    void clear();

    // Paints count circles placed by rng over what is there (see
    // model::DotPicture::paint). Call clear() first.
    void paintDots(model::DotRandom& rng, std::int64_t count);

    // The picture as it will be shown: 329 × 217, white before first use.
    QImage image() const;

    // What the area shows at a device pixel ratio, in device pixels: the
    // area's size times ratio, white around the picture.
    QImage shown(qreal ratio) const;

    // The largest whole number of device pixels a picture pixel takes at a
    // device pixel ratio, at least 1.
    static int wholeScale(qreal ratio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCount(std::int64_t count);
    void paintOn(QPainter& painter, qreal ratio) const;

    std::unique_ptr<model::DotPicture> picture_;
    std::int64_t count_ = -1;  // circles of the last tick; -1 before the first
    QImage view_;              // reads picture_'s bytes through a white/black colour table
};

}  // namespace window
