// SPDX-License-Identifier: GPL-3.0-or-later
#include "application_setup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QStringList>

QString ApplicationTitle(QStringView programFileName)
{
    const qsizetype dot = programFileName.indexOf(u'.');
    const QStringView stem = dot < 0 ? programFileName : programFileName.first(dot);
    if (stem.isEmpty())
        return QString();
    return stem.first(1).toString() + stem.sliced(1).toString().toLower();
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
}
