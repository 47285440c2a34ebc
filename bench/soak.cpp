// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: the window's commands run back to back for a long while, and the
// heap must not grow.
//
//   soak           10 000 ticks from the starting texts, 10 000 ticks of a
//                  population that overflows, 10 000 of one too large to
//                  count, and 1 000 calculations with n = 100 000
//   soak --short   the same at a tenth (a few seconds; what ctest runs)
//
// Each phase runs a tenth of its iterations to warm up (fonts, caches, the
// charts' first buffers), then reads the heap in use (mallinfo2's uordblks,
// or AddressSanitizer's own count in that build) before and after the rest.
// It fails (exit 1) when any phase grows by 1 MB or more, or when a phase
// does not do what it should (a tick that should succeed reports an error,
// or one that should fail does not).
//
// The ticks call the tick handler through the error box guard as the timer
// does, without waiting for the timer; errors go to a counting reporter
// instead of a modal box. Events are processed after every command, so the
// charts and the drawing area repaint as they would on screen.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>

#include <malloc.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "chart/line_chart.h"
#include "text/number_text.h"
#include "window/Unit1.h"
#include "window/application_setup.h"
#include "window/error_box.h"

using window::SetUpApplication;

namespace {

constexpr long long GrowthLimit = 1 << 20;  // bytes

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizers' public allocator interface (GCC installs no header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Under AddressSanitizer, malloc is its allocator's, which glibc's mallinfo2
// does not see; ask that allocator instead.
long long HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

struct Phase
{
    const char* name;
    int iterations;
    std::function<void()> setUp;  // once, before the warm-up
    std::function<void()> step;
    bool expectErrors;
};

class Soak
{
public:
    explicit Soak(TForm1& form)
        : form_(form)
    {
        window::error_box::SetReporter([this](QWidget*, const QString& text) {
            ++errors_;
            lastError_ = text;
        });
    }

    QLineEdit* field(const char* name) const
    {
        return form_.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    void set(const char* name, const QString& text) const { field(name)->setText(text); }
    QString number(double v) const { return text::FormatNumber(v, form_.decimalSeparator()); }

    void tick()
    {
        window::error_box::Guard(&form_, [this] { form_.Timer1Timer(); });
        QCoreApplication::processEvents();
    }
    void calculate()
    {
        window::error_box::Guard(&form_, [this] { form_.Button1Click(); });
        QCoreApplication::processEvents();
    }

    // Runs the phase; false when it grew or misbehaved.
    bool run(const Phase& phase)
    {
        phase.setUp();
        errors_ = 0;
        const int warmUp = phase.iterations / 10;
        for (int i = 0; i < warmUp; ++i)
            phase.step();
        malloc_trim(0);
        const long long before = HeapInUse();
        for (int i = warmUp; i < phase.iterations; ++i)
            phase.step();
        malloc_trim(0);
        const long long growth = HeapInUse() - before;

        bool ok = growth < GrowthLimit;
        const bool errorsAsExpected
            = phase.expectErrors ? errors_ == phase.iterations : errors_ == 0;
        std::printf("%-38s %6d iterations  heap growth %+9lld bytes  errors %6d%s%s\n", phase.name,
                    phase.iterations, growth, errors_, ok ? "" : "  GROWS",
                    errorsAsExpected ? "" : "  UNEXPECTED ERRORS");
        if (!errorsAsExpected && !lastError_.isEmpty())
            std::printf("    last error: %s\n", qPrintable(lastError_.left(200)));
        return ok && errorsAsExpected;
    }

private:
    TForm1& form_;
    int errors_ = 0;
    QString lastError_;
};

}  // namespace

int main(int argc, char* argv[])
{
    const bool shortRun = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    // Headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication();

    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    Soak soak(form);

    const int ticks = shortRun ? 1000 : 10000;
    const int calculations = shortRun ? 100 : 1000;
    const QChar separator = form.decimalSeparator();

    const Phase phases[] = {
        {"ticks from the starting texts", ticks,
         [&] {
             form.Button3Click();
             // The starting b is written "0,1"; where the separator is not a
             // comma it is written in the separator the window reads.
             soak.set("Edit6", soak.number(0.1));
         },
         [&] { soak.tick(); }, false},
        // N' = 2·1E308 no longer fits a double: every tick fails there.
        {"ticks of a population that overflows", ticks,
         [&] {
             soak.set("Edit4", QStringLiteral("1E308"));
             soak.set("Edit5", QStringLiteral("0"));
             soak.set("Edit7", QStringLiteral("2"));
         },
         [&] { soak.tick(); }, true},
        // N' = 4E19, too many circles to count: fails after clearing the area.
        {"ticks of a population beyond 2^63", ticks,
         [&] {
             soak.set("Edit4", QStringLiteral("1E19"));
             soak.set("Edit5", QStringLiteral("0"));
             soak.set("Edit7", QStringLiteral("4"));
         },
         [&] { soak.tick(); }, true},
        {"calculations with n = 100000", calculations,
         [&] {
             soak.set("Edit1", QStringLiteral("100000"));
             soak.set("Edit2", text::FormatNumber(0.1, separator));
         },
         [&] { soak.calculate(); }, false},
    };

    bool ok = true;
    for (const Phase& phase : phases)
        ok = soak.run(phase) && ok;
    std::printf("%s\n", ok ? "flat: every phase grew by less than 1 MB" : "FAILED");
    return ok ? 0 : 1;
}
