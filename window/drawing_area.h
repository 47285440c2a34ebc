// SPDX-License-Identifier: GPL-3.0-or-later
// The animated view's drawing area: shows the circles of the last tick.
//
// The picture is created white at its first use (the first clear); before
// that the area shows plain white. Painting only changes the picture and
// schedules a repaint, so a tick's whole picture reaches the screen at once.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "dot_picture.h"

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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<model::DotPicture> picture_;
    QImage view_;  // reads picture_'s bytes through a white/black colour table
};
