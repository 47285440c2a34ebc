// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_setup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QStringList>
#include <QTranslator>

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

    // "MS Sans Serif" exists only on Windows. Liberation Sans has Arial's
    // metrics, close to it at 8 points; DejaVu Sans is the wider fallback.
    // Both carry Cyrillic.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});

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

    // The full drawing from 48 pixels up; the small sizes are simplified
    // drawings of their own, since the full one is illegible there.
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/population-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
