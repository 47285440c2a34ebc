// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, Form1: the layout of Unit1.ui and the four commands.
//
//   Button1Click  "Расчитать": both charts from Edit1, Edit2, Edit8, Edit9;
//                 a long time series goes on after the click (Calculation),
//                 and the b chart follows it
//   Button2Click  "Запуск"/"Пауза": switches Timer1 by Button2's caption
//   Button3Click  "Сброс": stops, restores the animated view's fields, clears
//   Timer1Timer   one generation of the animated view, once a second
//
// The field texts are the state: every command reads its numbers from the
// fields and writes results back as text. Each command runs inside
// window::error_box::Guard; an error ends it where it arises and is shown in the box.
#pragma once

#include <QChar>
#include <QLocale>
#include <QPoint>
#include <QWidget>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "model/animation.h"
#include "window/calculation.h"

class QLineEdit;
class QTimer;

namespace window {
class FrameWatch;
}

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Timer1Timer();

    // The separator the number texts are read and written with.
    QChar decimalSeparator() const { return separator_; }
    // Where the regional separators come from: QLocale::system() unless a
    // test stands another locale in for the user's settings. They are read
    // at the start and again at every QEvent::LocaleChange.
    void setLocaleSource(std::function<QLocale()> source) { localeSource_ = std::move(source); }

    // How long a click computes a time series, about a frame: one that ends
    // within it appears at once; a longer one goes on in a worker thread
    // while the window goes on. Settable for tests that take either road.
    static constexpr std::chrono::milliseconds ClickBudget {16};
    // The points the click computes before it hands them to the chart.
    static constexpr std::size_t ClickStretch = 4096;
    void setClickBudget(std::chrono::steady_clock::duration budget) { clickBudget_ = budget; }
    // True from the start of a long calculation until its end: its last
    // point taken, and the b chart drawn, its error shown or its cancel done.
    bool isCalculating() const;

signals:
    // A long calculation has ended, one way or another.
    void calculationEnded();

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (TForm1::*)();
    void run(Handler handler);
    void tickDue();
    void calculationDone();
    void endCalculation();
    void endSeries(const window::Calculation::End& end);
    void fitOuterSize(bool reported = false);

    // What waits while an error box is open: the box's own event loop
    // delivers timer and worker events too, and running them then would
    // stack a second box over the first. Each runs once the box has closed.
    enum Deferred { TickDue = 1, CalculationDone = 2 };
    bool deferWhileBoxOpen(Deferred what);
    void runDeferred();

    void readSeparators();
    double readNumber(const QLineEdit* field) const;
    void writeNumber(QLineEdit* field, double value) const;

    std::unique_ptr<Ui::TForm1> ui;
    QTimer* Timer1;
    // Places the circles; lives, and moves on, as long as the window.
    model::DotRandom random_;
    std::function<QLocale()> localeSource_;
    QChar separator_;
    int deferred_ = 0;  // Deferred flags
    std::chrono::steady_clock::duration clickBudget_ = ClickBudget;
    // The frame size is known only once the window system has framed the
    // window; the outer size and the place are fitted to it then, so that
    // the whole frame, title bar included, is on the screen. A window manager
    // still placing the window may put it back where it was first asked for,
    // so the fit is made again, a few times at most, until the window
    // system reports the frame inside the screen; later moves are the user's.
    int fits_ = 0;
    bool placementSettled_ = false;
    QPoint place_;  // where the frame's top-left corner was asked to go
    std::unique_ptr<window::FrameWatch> frameWatch_;
    // A long calculation; after ui, so it goes first.
    std::unique_ptr<window::Calculation> calculation_;
};
