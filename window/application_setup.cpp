// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/application_setup.h"

#include "window/icon_pixels.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QStringList>
#include <QTranslator>
#include <qpa/qplatformfontdatabase.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <system_error>
#include <thread>

namespace window {

namespace {

// The program's icon, its pixmaps made from the built-in pixels only when a
// size of it is first drawn: a window system that never shows it (the
// offscreen one) never pays for them; one that sends every size to the
// desktop with the window (X11) makes them there. The full drawing from 48
// pixels up; the small sizes are simplified drawings of their own, since the
// full one is illegible there.
class LazyIconEngine : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // Known without making a pixmap; every size has every mode and state.
        Q_UNUSED(mode);
        Q_UNUSED(state);
        QList<QSize> sizes;
        for (const IconImage& image : IconImages())
            sizes.append(QSize(image.width, image.height));
        return sizes;
    }
    QIconEngine* clone() const override { return new LazyIconEngine; }
    QString key() const override { return QStringLiteral("PopulationIcon"); }

private:
    const QIcon& Icon()
    {
        if (!icon_) {
            icon_ = std::make_unique<QIcon>();
            for (const IconImage& image : IconImages()) {
                // Wraps the built-in pixels; the pixmap takes a copy.
                const QImage pixels(reinterpret_cast<const uchar*>(image.pixels), image.width,
                                    image.height, QImage::Format_ARGB32);
                icon_->addPixmap(QPixmap::fromImage(pixels));
            }
        }
        return *icon_;
    }

    std::unique_ptr<QIcon> icon_;
};

// fontconfig's reading of the system's font configuration (some fifty XML
// files, at every start), begun before the application object exists.
class FontConfigurationReader
{
public:
    void Start()
    {
        if (thread_.joinable())
            return;
        try {
            thread_ = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // No thread to spare: fontconfig reads it when Qt first asks.
        }
    }
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    ~FontConfigurationReader() { Wait(); }

private:
    std::thread thread_;
};

FontConfigurationReader& Reader()
{
    static FontConfigurationReader reader;
    return reader;
}

// Names the window's faces as aliases of the installed family they are
// drawn in, so each is found at its first use. A name the font database
// does not have is otherwise looked up in fontconfig, which sorts every
// installed font for it: a few milliseconds of every start for each name.
void SetUpFonts()
{
    // Reads the installed families (fontconfig's set-up, which any text
    // needs); after it the database knows them all. Qt would read the
    // configuration itself as well if the reader were still at it.
    Reader().Wait();
    const QStringList installed = QFontDatabase::families();
    const auto has = [&installed](const QString& family) {
        return installed.contains(family, Qt::CaseInsensitive);
    };
    const QString liberation = QStringLiteral("Liberation Sans");
    const QString layoutFace = QStringLiteral("MS Sans Serif");  // exists only on Windows
    const QString chartFace = QStringLiteral("Arial");
    if (has(liberation)) {
        // Arial's metrics, close to MS Sans Serif at 8 points, with Cyrillic;
        // the face fontconfig gives for Arial too. A true Arial, where it is
        // installed, stays what the charts are drawn in.
        if (!has(layoutFace))
            QPlatformFontDatabase::registerAliasToFontFamily(liberation, layoutFace);
        if (!has(chartFace))
            QPlatformFontDatabase::registerAliasToFontFamily(liberation, chartFace);
    } else {
        // The wider face with Cyrillic, found the slow way.
        QFont::insertSubstitution(layoutFace, QStringLiteral("DejaVu Sans"));
    }

    // Every text without a font of its own (the error box, the edit
    // fields' context menu) is set in the window's face, not in whatever
    // the system's sans-serif is: on a system with the Liberation fonts
    // alone that is Liberation Mono.
    QApplication::setFont(QFont(layoutFace, 8));
}

}  // namespace

void StartReadingFontConfiguration()
{
    Reader().Start();
}

QString ApplicationTitle(QStringView programFileName)
{
    const qsizetype dot = programFileName.indexOf(u'.');
    const QStringView stem = dot < 0 ? programFileName : programFileName.first(dot);
    if (stem.isEmpty())
        return QString();
    return stem.first(1).toString() + stem.sliced(1).toString().toLower();
}

QPalette LightPalette()
{
    // The classic light desktop colours the layout was drawn in: the button
    // face is the charts' panel and the dialogs' background, the window text
    // is black.
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor face(240, 240, 240);
    const QColor grey(109, 109, 109);  // disabled text
    QPalette palette(black, face, white, QColor(160, 160, 160), QColor(200, 200, 200), black, white,
                     white, face);
    palette.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
    palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
    palette.setColor(QPalette::Shadow, QColor(105, 105, 105));
    palette.setColor(QPalette::Highlight, QColor(0, 120, 215));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::PlaceholderText, grey);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, grey);
    palette.setColor(QPalette::Disabled, QPalette::Base, face);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
    // Set each colour once more in its own group, so every role of every
    // group counts as given and none is resolved against the theme.
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = static_cast<QPalette::ColorGroup>(group);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            palette.setBrush(g, r, palette.brush(g, r));
        }
    }
    return palette;
}

void SetUpApplication()
{
    const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCoreApplication::setApplicationName(ApplicationTitle(file));

    SetUpFonts();

    // The layout's colours are fixed (a white window, button-face panels,
    // coloured chart titles); a dark theme's light text would vanish on them.
    QApplication::setPalette(LightPalette());

    // The window is Russian whatever the user's language, and so are the
    // Qt texts it shows. Built in, since Debian has no Qt 6 translations.
    // Installed once, however often the set-up runs.
    QCoreApplication* application = QCoreApplication::instance();
    const QString translatorName = QStringLiteral("RussianQtTexts");
    if (!application->findChild<QTranslator*>(translatorName, Qt::FindDirectChildrenOnly)) {
        auto* translator = new QTranslator(application);
        translator->setObjectName(translatorName);
        if (translator->load(QStringLiteral(":/translations/qt_ru.qm")))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }

    QApplication::setWindowIcon(QIcon(new LazyIconEngine));
}

}  // namespace window
