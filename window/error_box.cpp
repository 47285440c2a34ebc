// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/error_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QWindow>

#include <algorithm>

#include <exception>
#include <utility>

namespace window::error_box {
namespace {

Reporter& CurrentReporter()
{
    static Reporter reporter;
    return reporter;
}

bool open = false;

// A message that quotes a field text ("'abc' is not a valid ...") reads as
// written whatever the text holds: the quoted text is isolated left to right
// (U+2066 ... U+2069), so its own order stays inside the quotes, and the
// message starts with a left-to-right mark (U+200E), since Qt takes the
// direction of the whole from its first strong letter even inside an
// isolate. The quote closes at the message's last "'": the message's own
// words after it have none.
QString Isolated(const QString& text)
{
    const qsizetype close = text.lastIndexOf(u'\'');
    if (!text.startsWith(u'\'') || close <= 0)
        return text;
    return QChar(0x200E) + text.left(1) + QChar(0x2066) + text.mid(1, close - 1) + QChar(0x2069)
        + text.mid(close);
}

constexpr QChar LineBreak(QChar::LineSeparator);

// text broken into lines of at most width pixels in font, the first limit
// of them (all where limit < 0): between words where it can, anywhere within
// a run too long for one line (a pasted number has no spaces, and the box
// would otherwise run past the screen and hide its end).
QStringList Lines(const QString& text, const QFont& font, int width, qsizetype limit)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && lines.size() != limit;
         line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// text in lines of at most width pixels, no more than maxLines of them,
// joined by line separators (U+2028) so the text stays one paragraph with
// one direction: the whole text where it fits, else its first and its last
// lines around a line "…". A message may carry a whole field text, and a
// pasted one can run to a million characters; laid out in full, the box
// would take many seconds to open, so only as much of either end is laid
// out as could ever show.
QString Fitted(const QString& text, const QFont& font, int width, int maxLines)
{
    // A shown character is at least a pixel wide, so maxLines lines never
    // hold more than this many.
    qsizetype reach = qsizetype {maxLines} * std::max(width, 1);
    if (text.size() <= reach) {
        const QStringList all = Lines(text, font, width, maxLines + 1);
        if (all.size() <= maxLines)
            return all.join(LineBreak);
    }
    reach = std::min(reach, text.size());
    // Never half of a surrogate pair at either cut.
    const qsizetype headSize = text[reach - 1].isHighSurrogate() ? reach - 1 : reach;
    const qsizetype tailSize = text[text.size() - reach].isLowSurrogate() ? reach - 1 : reach;
    const int before = std::max(1, maxLines / 2);
    const int after = std::max(1, maxLines - 1 - before);
    const QStringList head = Lines(text.left(headSize), font, width, before);
    const QStringList tail = Lines(text.right(tailSize), font, width, -1);
    return (head + QStringList {QString(QChar(0x2026))}
            + tail.mid(std::max<qsizetype>(0, tail.size() - after)))
        .join(LineBreak);
}

// What a screen reader reads of the shown text: without the marks that keep
// its direction on the screen and the breaks between its lines.
QString Spoken(QString shown)
{
    shown.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || (u >= 0x2066 && u <= 0x2069) || u == QChar::LineSeparator;
    });
    return shown;
}

// The box as a screen reader meets it: an alert named by its caption,
// whose value and description are the message as spoken.
constexpr char SpokenProperty[] = "populationSpokenText";

class BoxAccessible : public QAccessibleWidget
{
public:
    explicit BoxAccessible(QWidget* box)
        : QAccessibleWidget(box, QAccessible::AlertMessage)
    { }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description:
            return widget()->property(SpokenProperty).toString();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* BoxAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QMessageBox") && object && object->isWidgetType()
        && object->property(SpokenProperty).isValid())
        return new BoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// The widest line of the box's message: well inside the screen beside the
// box's icon and margins, and no wider than a comfortable line.
constexpr int WidestLine = 420;  // px

const QScreen* ScreenOf(const QWidget* parent)
{
    return parent ? parent->screen() : QGuiApplication::primaryScreen();
}

int LineWidth(const QWidget* parent)
{
    const QScreen* screen = ScreenOf(parent);
    const int room = screen ? screen->availableGeometry().width() / 2 - 100 : WidestLine;
    return std::max(100, std::min(WidestLine, room));
}

// How many lines of label's font the box can show with all of it, frame
// included, on the screen: the box's own height with one line measured, and
// the frame the window system puts around the parent's window taken as the
// box's.
int LinesThatFit(QMessageBox& box, QLabel* label, const QWidget* parent)
{
    const QScreen* screen = ScreenOf(parent);
    if (!screen)
        return 1000;
    const QFontMetrics metrics(label ? label->font() : box.font());
    box.setText(QStringLiteral("x"));
    const int oneLine = box.sizeHint().height();
    // A line as the label lays it out, which can be a pixel taller than the
    // font's line spacing (Liberation Sans at 8 points: 13 px, not 12):
    // measured over ten lines, rounded up.
    int lineHeight = metrics.lineSpacing();
    if (label) {
        const int one = label->sizeHint().height();
        QStringList eleven;
        for (int i = 0; i < 11; ++i)
            eleven << QStringLiteral("x");
        box.setText(eleven.join(LineBreak));
        lineHeight = std::max(lineHeight, (label->sizeHint().height() - one + 9) / 10);
        box.setText(QStringLiteral("x"));
    }
    int frame = 0;
    if (parent && parent->window()->windowHandle()) {
        const QMargins margins = parent->window()->windowHandle()->frameMargins();
        frame = std::max(0, margins.top()) + std::max(0, margins.bottom());
    }
    const int room = screen->availableGeometry().height() - frame - oneLine;
    return std::max(3, 1 + room / std::max(1, lineHeight));
}

void Report(QWidget* parent, const QString& message)
{
    // Marks the box as open for as long as the reporter runs, however it ends.
    struct OpenScope
    {
        OpenScope() { open = true; }
        ~OpenScope() { open = false; }
    } scope;
    const QString text = BoxText(message);
    if (const Reporter& reporter = CurrentReporter())
        reporter(parent, text);
    else
        ShowCritical(parent, text);
}

}  // namespace

QString BoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void ShowCritical(QWidget* parent, const QString& text)
{
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    static const bool accessible = (QAccessible::installFactory(BoxAccessibleFactory), true);
    Q_UNUSED(accessible);
    {
        const QString marker = QStringLiteral("\u2063");
        QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), marker,
                        QMessageBox::Ok, parent);
        // The message carries the user's own text: shown as typed, never
        // read as markup.
        box.setTextFormat(Qt::PlainText);
        QLabel* label = nullptr;
        for (QLabel* candidate : box.findChildren<QLabel*>())
            if (candidate->text() == marker)
                label = candidate;
        const int lines = LinesThatFit(box, label, parent);
        const QString shown
            = Fitted(Isolated(text), label ? label->font() : box.font(), LineWidth(parent), lines);
        const QString spoken = Spoken(shown);
        box.setProperty(SpokenProperty, spoken);
        box.setText(shown);
        if (label)
            label->setAccessibleName(spoken);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    // Not every window system hands the activation back when the box goes
    // (an X server without a window manager does not).
    if (active) {
        active->activateWindow();
        if (focus)
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

Reporter SetReporter(Reporter reporter)
{
    return std::exchange(CurrentReporter(), std::move(reporter));
}

bool IsOpen()
{
    return open;
}

void Guard(QWidget* parent, const std::function<void()>& handler)
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    Report(parent, message);
}

}  // namespace window::error_box
