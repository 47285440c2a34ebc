// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: a shown Form1 whose error boxes are collected
// instead of shown, and its controls found by the names of the layout.
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

#include "chart/line_chart.h"
#include "window/Unit1.h"
#include "window/error_box.h"

// The fields each command reads, in the order of the layout's names.
inline const QStringList CalculationFields {"Edit1", "Edit2", "Edit8", "Edit9"};
inline const QStringList AnimationFields {"Edit3", "Edit4", "Edit5", "Edit6", "Edit7"};
inline const QStringList AllFields = CalculationFields + AnimationFields;

// The box texts of the two conversion failures.
inline QString FloatMessage(const QString& text)
{
    return "'" + text + "' is not a valid floating point value.";
}
inline QString IntegerMessage(const QString& text)
{
    return "'" + text + "' is not a valid integer value.";
}

class FormTest : public QObject
{
protected:
    // Call from init(), then wait for the window as the test needs it.
    void openForm()
    {
        reports.clear();
        window::error_box::SetReporter([this](QWidget*, const QString& text) { reports << text; });
        form = std::make_unique<TForm1>();
        form->show();
    }
    // Call from cleanup().
    void closeForm()
    {
        form.reset();
        window::error_box::SetReporter({});
    }

    template <class T>
    T* child(const QString& name) const
    {
        T* widget = form->findChild<T*>(name);
        if (!widget)
            qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
        return widget;
    }
    QLineEdit* edit(const QString& name) const { return child<QLineEdit>(name); }
    QPushButton* button(const QString& name) const { return child<QPushButton>(name); }
    chart::LineChart* chart(const QString& name) const { return child<chart::LineChart>(name); }
    QTimer* timer() const { return child<QTimer>(QStringLiteral("Timer1")); }

    void click(const QString& name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // One timeout of Timer1, through the same connection the timer uses.
    void tick() { QVERIFY(QMetaObject::invokeMethod(timer(), "timeout")); }

    QStringList fieldTexts(const QStringList& names) const
    {
        QStringList texts;
        for (const QString& name : names)
            texts << edit(name)->text();
        return texts;
    }
    void setFieldTexts(const QStringList& names, const QStringList& texts)
    {
        for (qsizetype i = 0; i < names.size(); ++i)
            edit(names[i])->setText(texts[i]);
    }

    std::unique_ptr<TForm1> form;
    QStringList reports;  // the texts of the error boxes, in order
};
