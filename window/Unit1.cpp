// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/Unit1.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLocale>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/line_chart.h"
#include "chart/series_store.h"
#include "model/recurrence.h"
#include "model/series.h"
#include "text/number_text.h"
#include "ui_Unit1.h"
#include "window/calculation.h"
#include "window/error_box.h"
#include "window/window_place.h"

namespace {

// Where the window opens, and its size with the frame the window system
// draws around it.
constexpr QPoint WindowPlace(503, 61);
constexpr QSize OuterSize(841, 660);

constexpr int TimerInterval = 1000;  // ms

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Writes text into field unless it is there already, so a field that does not
// change keeps its caret, selection and undo history. A new text shows from
// its start: a long population reads "154,74527..." rather than its last
// digits.
void Rewrite(QLineEdit* field, const QString& text)
{
    if (field->text() != text) {
        field->setText(text);
        field->setCursorPosition(0);
    }
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm1>())
    , Timer1(new QTimer(this))
{
    ui->setupUi(this);
    // A normal, sizeable window with minimise and maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    QPalette white = ui->ClientArea->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->ClientArea->setPalette(white);
    // The group box is a plain etched frame with its caption in the top line,
    // white inside like the window; styles that tint their group boxes would
    // set the white drawing area off as a patch.
    if (QStyle* plain = QStyleFactory::create(QStringLiteral("Windows"))) {
        plain->setParent(this);
        ui->GroupBox1->setStyle(plain);
    }

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);
    // A coarse timer may run its whole period some 5 % long or short.
    Timer1->setTimerType(Qt::PreciseTimer);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { run(&TForm1::Button1Click); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { run(&TForm1::Button2Click); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { run(&TForm1::Button3Click); });
    connect(Timer1, &QTimer::timeout, this, &TForm1::tickDue);

    calculation_ = std::make_unique<window::Calculation>(
        window::Calculation::Controls {ui->Chart1, ui->Progress, ui->ProgressLabel, ui->ProgressBar,
                                       ui->ProgressCancel},
        this);
    connect(calculation_.get(), &window::Calculation::ended, this, &TForm1::calculationDone);
    readSeparators();

    place_ = window::PlaceOnScreen(QRect(WindowPlace, OuterSize));
    move(place_);
    frameWatch_
        = std::make_unique<window::FrameWatch>(this, [this](bool moved) { fitOuterSize(moved); });
    ui->Edit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click()
{
    // Step 1: a calculation still running gives way to this one; the old
    // points go first, so a failure below leaves empty charts.
    calculation_->stop();
    ui->Chart1->clear();
    ui->Chart2->clear();

    // Step 2: in this order, so the first bad field is the one reported.
    const std::int32_t n = text::ParseInteger(ui->Edit1->text());
    const double b = readNumber(ui->Edit2);
    const double a = readNumber(ui->Edit8);
    const double R = readNumber(ui->Edit9);

    // Step 3: the points are appended as they are computed, a stretch at a
    // time, so a generation that fails leaves the points before it. The
    // points are one trajectory, so the chart may keep checkpoints of a long
    // one and recompute the rest; once the series repeats itself, the chart
    // repeats its cycle up to n.
    // The click computes for its budget, about a frame, so the window never
    // stalls; a series that takes longer goes on in the worker from where
    // the click stopped.
    ui->Chart1->beginTrajectory([a, b, R](double N) { return model::NextPopulation(N, a, b, R); });
    const auto clicked = std::chrono::steady_clock::now();
    const auto deadline = clickBudget_ < std::chrono::steady_clock::time_point::max() - clicked
        ? clicked + clickBudget_
        : std::chrono::steady_clock::time_point::max();
    // The clock every 1024 generations: some 30 µs on the integral path,
    // 100 µs on the logarithm path.
    const auto late = [deadline] { return std::chrono::steady_clock::now() >= deadline; };
    // The points go to the chart a stretch at a time, as the worker hands
    // them over, the stretch's extremes taken while it is in the cache.
    std::vector<double> ys(ClickStretch);
    std::vector<chart::SeriesStore::Run> runs;
    std::uint32_t asked = 0;
    model::SeriesProgress at;
    window::Calculation::End end {window::TimeSeriesRun::Outcome::Completed, {}, 0, n, a, R};
    try {
        for (;;) {
            const std::int64_t first = at.emitted;
            std::size_t filled = 0;
            const auto append = [&] {
                const auto stretch = std::span<const double>(ys).first(filled);
                runs.clear();
                chart::SeriesStore::TakeRuns(qsizetype(first), stretch, runs);
                ui->Chart1->appendTrajectory(double(first + 1), stretch, runs,
                                             chart::LineChart::Repaint::Now);
            };
            window::Filled step = window::Filled::Full;
            try {
                step = window::FillPopulations(at, n, a, b, R, ys, filled, asked, end.period, late);
            } catch (...) {
                append();
                throw;
            }
            append();
            if (step == window::Filled::Ended)
                break;
            if (step == window::Filled::Stopped) {
                const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - clicked);
                calculation_->start(at, n, a, b, R,
                                    window::Calculation::ProgressDelay - int(spent.count()));
                return;
            }
        }
    } catch (...) {
        end.outcome = window::TimeSeriesRun::Outcome::Failed;
        end.error = std::current_exception();
    }
    endSeries(end);
}

bool TForm1::isCalculating() const
{
    return calculation_->isRunning();
}

void TForm1::calculationDone()
{
    if (deferWhileBoxOpen(CalculationDone))
        return;
    run(&TForm1::endCalculation);
    emit calculationEnded();
}

void TForm1::endCalculation()
{
    // The last points, then the run is over whatever happens below.
    endSeries(calculation_->finish());
}

void TForm1::endSeries(const window::Calculation::End& end)
{
    // Step 3's end, the same whichever road the series took: a failure is
    // the command's, with the points before it kept and no b chart; a cancel
    // ends it like a failure, without a box.
    switch (end.outcome) {
    case window::TimeSeriesRun::Outcome::Failed:
        std::rethrow_exception(end.error);
    case window::TimeSeriesRun::Outcome::Cancelled:
        return;
    default:
        break;
    }
    // The series repeats its last cycle up to n: the chart takes that as it
    // stands, without a point for each repetition.
    if (end.period > 0)
        ui->Chart1->repeatLastPoints(end.period, end.n);
    // Step 4, with a and R as read at the click.
    model::ComputeBSweep(end.a, end.R, [this](model::Point p) { ui->Chart2->append(p.x, p.y); });
}

void TForm1::Button2Click()
{
    const QByteArray caption = ui->Button2->text().toUtf8();
    const model::RunControl next = model::StartPause(
        std::string_view(caption.constData(), static_cast<std::size_t>(caption.size())));
    if (next.state == model::RunState::Running) {
        Timer1->start();
        // A refused timer has no id (isActive() alone does not tell for every
        // cause); it stays off and the caption stays as it was.
        if (!Timer1->isActive() || Timer1->timerId() <= 0) {
            Timer1->stop();
            throw std::runtime_error("Not enough timers available");
        }
    } else {
        Timer1->stop();
    }
    ui->Button2->setText(FromUtf8(next.caption));
}

void TForm1::Button3Click()
{
    const model::RunControl next = model::Reset();
    Timer1->stop();
    ui->Button2->setText(FromUtf8(next.caption));
    Rewrite(ui->Edit3, FromUtf8(model::StartingTexts::Time));
    Rewrite(ui->Edit4, FromUtf8(model::StartingTexts::Population));
    Rewrite(ui->Edit5, FromUtf8(model::StartingTexts::A));
    Rewrite(ui->Edit6, FromUtf8(model::StartingTexts::B));
    Rewrite(ui->Edit7, FromUtf8(model::StartingTexts::R));
    ui->Image2->clear();
}

void TForm1::Timer1Timer()
{
    // Step 1: a field that is not a number ends the tick before anything
    // changed.
    const double t = readNumber(ui->Edit3);
    const double N = readNumber(ui->Edit4);
    const double a = readNumber(ui->Edit5);
    const double b = readNumber(ui->Edit6);
    const double R = readNumber(ui->Edit7);

    // Step 2: so does a failing generation.
    const model::DynamicState next = model::DynamicStep(t, N, a, b, R);

    // Steps 3 to 5: a population too large to count leaves the area cleared.
    ui->Image2->clear();
    const std::int64_t count = model::DotCount(next.N);
    ui->Image2->paintDots(random_, count);

    // Step 6: the values go back as their 15-digit texts; the next tick
    // starts from those.
    writeNumber(ui->Edit3, next.t);
    writeNumber(ui->Edit4, next.N);
    writeNumber(ui->Edit5, a);
    writeNumber(ui->Edit6, b);
    writeNumber(ui->Edit7, R);
}

void TForm1::run(Handler handler)
{
    bool failed = true;
    window::error_box::Guard(this, [this, handler, &failed] {
        (this->*handler)();
        failed = false;
    });
    if (failed && handler == &TForm1::Timer1Timer && Timer1->isActive()) {
        // While the box was open the user could change no field, so a tick
        // now would fail the same way, and the timer's next slot may fall just
        // after the box closes: a user who reads each box for a while would
        // meet a new one at once, every time, and never reach "Пауза". The
        // next tick comes a full interval after the box closed instead.
        deferred_ &= ~TickDue;
        Timer1->start();
    }
    runDeferred();
}

bool TForm1::deferWhileBoxOpen(Deferred what)
{
    if (!window::error_box::IsOpen())
        return false;
    deferred_ |= what;
    return true;
}

void TForm1::runDeferred()
{
    // When the loop is next idle, and only if still due by then: a tick if
    // the timer is still on, a calculation's end if it has not been replaced.
    const int due = std::exchange(deferred_, 0);
    const auto later = [this](auto stillDue, Handler handler) {
        QMetaObject::invokeMethod(
            this,
            [this, stillDue, handler] {
                if (stillDue())
                    (this->*handler)();
            },
            Qt::QueuedConnection);
    };
    if (due & TickDue)
        later([this] { return Timer1->isActive(); }, &TForm1::tickDue);
    if (due & CalculationDone)
        later([this] { return calculation_->hasEnded(); }, &TForm1::calculationDone);
}

void TForm1::tickDue()
{
    if (deferWhileBoxOpen(TickDue))
        return;
    run(&TForm1::Timer1Timer);
}

// Read in one place, so the fields, both charts and the progress text cannot
// disagree on how a number is written.
void TForm1::readSeparators()
{
    const QLocale locale = localeSource_ ? localeSource_() : QLocale::system();
    separator_ = text::DecimalSeparator(locale);
    const chart::ChartSeparators separators {locale.groupSeparator(), QString(separator_)};
    ui->Chart1->setSeparators(separators);
    ui->Chart2->setSeparators(separators);
    calculation_->setSeparators(separators);
}

double TForm1::readNumber(const QLineEdit* field) const
{
    return model::StoreDouble(text::ParseNumber(field->text(), separator_));
}

void TForm1::writeNumber(QLineEdit* field, double value) const
{
    Rewrite(field, text::FormatNumber(value, separator_));
}

bool TForm1::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitOuterSize();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the program: a calculation stops at once
    // rather than when the program has gone.
    calculation_->stop();
    QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        readSeparators();
    QWidget::changeEvent(event);
}

void TForm1::fitOuterSize(bool reported)
{
    if (placementSettled_ || !isWindow() || !windowHandle())
        return;
    // Once fitted, only the window system's own report of where the window
    // is counts: Qt's geometry follows a request at once, before the window
    // manager has acted on it.
    if (fits_ > 0 && !reported)
        return;
    // The stored size, or the screen's available area where that is smaller:
    // the scroll bars then reach what does not fit.
    const QScreen* screen = windowHandle()->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize outer = window::FittedSize(OuterSize, available);
    const qreal ratio = devicePixelRatioF();
    QMargins reach;
    if (const QMargins stated = frameWatch_ ? frameWatch_->statedFrame() : QMargins();
        !stated.isNull()) {
        // The window manager's own word, in device pixels: each side as the
        // whole logical pixels that cover it.
        const auto cover = [ratio](int side) { return static_cast<int>(std::ceil(side / ratio)); };
        reach = QMargins(cover(stated.left()), cover(stated.top()), cover(stated.right()),
                         cover(stated.bottom()));
    } else {
        // Without a window manager there is no frame, and the client area is
        // the whole window.
        const QMargins frame = windowHandle()->frameMargins();
        // Read halfway through a window manager's framing (the window
        // already in its frame, the frame not yet grown to it), the margins
        // come out negative; the frame is known once they are not.
        if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
            return;
        if (frame.isNull()) {
            if (const QSize fitted = size().boundedTo(outer); fitted != size())
                resize(fitted);
            return;
        }
        // Qt gives the frame in whole logical pixels, rounded from the window
        // system's; at a scale that is not whole the real frame may reach up
        // to one logical pixel further on each side, enough to put the title
        // bar's top row off the screen.
        reach = frame + (ratio != std::floor(ratio) ? QMargins(1, 1, 1, 1) : QMargins());
    }
    // Placed: from here on, frame changes are the user's or the window
    // manager's business. A window manager that keeps putting the window
    // back is not fought for long either.
    constexpr int MostFits = 4;
    if (windowState() != Qt::WindowNoState
        || (fits_ > 0 && available.contains(geometry().marginsAdded(reach))) || fits_ >= MostFits) {
        placementSettled_ = true;
        frameWatch_.reset();
        return;
    }
    ++fits_;
    // The client area was placed and sized before the frame was known, so a
    // window manager may have pushed the title bar off the screen to keep
    // the client area on it; the frame now goes where it was asked to,
    // moved in to fit.
    const QPoint corner = window::FittedPlace(QRect(place_, outer), available);
    setGeometry(QRect(corner + QPoint(reach.left(), reach.top()), outer.shrunkBy(reach)));
}
