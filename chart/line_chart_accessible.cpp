// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/line_chart_accessible.h"

#include <QAccessibleWidget>

#include "chart/line_chart.h"

namespace chart {

namespace {

// Answers a screen reader's queries from the chart's current state: the factory wraps a chart in
// this interface, and text() asks the chart anew each time, storing no copy that could go stale.
class LineChartAccessible : public QAccessibleWidget
{
public:
    explicit LineChartAccessible(LineChart* chart)
        : QAccessibleWidget(chart, QAccessible::Chart)
    { }

    QString text(QAccessible::Text t) const override
    {
        // The cast holds because the constructor takes nothing but a LineChart.
        const auto* chart = static_cast<const LineChart*>(widget());
        // A name or description the program sets itself comes first.
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty())
            return own;
        switch (t) {
        case QAccessible::Name:
            return chart->title();
        case QAccessible::Description:
            return chart->description();
        default:
            return own;
        }
    }
};

}  // namespace

QAccessibleInterface* LineChartAccessibleFactory(const QString& className, QObject* object)
{
    // className() includes the namespace, so the name matched is "chart::LineChart"; this match is
    // what the static_cast below relies on.
    if (className == QLatin1String(LineChart::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new LineChartAccessible(static_cast<LineChart*>(object));
    // Null tells Qt to go on to other factories.
    return nullptr;
}

}  // namespace chart
