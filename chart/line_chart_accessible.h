// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told of a LineChart: a chart whose name is its
// title and whose description is what a sighted reader reads off it (see
// LineChart::description()). The chart installs the factory itself.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace chart {

QAccessibleInterface* LineChartAccessibleFactory(const QString& className, QObject* object);

}  // namespace chart
