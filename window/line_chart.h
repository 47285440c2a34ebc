// A line chart of one series with the classic look: grey panel, title,
// a legend of the points' values, left and bottom axes scaled exactly to the
// data, mouse zoom and scroll.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class LineChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString bottomAxisTitle READ bottomAxisTitle WRITE setBottomAxisTitle)
    Q_PROPERTY(QString leftAxisTitle READ leftAxisTitle WRITE setLeftAxisTitle)

public:
    explicit LineChart(QWidget* parent = nullptr);
    ~LineChart() override;

    QString title() const;
    void setTitle(const QString& title);
    QString bottomAxisTitle() const;
    void setBottomAxisTitle(const QString& title);
    QString leftAxisTitle() const;
    void setLeftAxisTitle(const QString& title);

    // The series' two operations. Both only mark the chart for repainting:
    // the points of one command appear together at the next repaint.
    void clear();
    void append(double x, double y, const QString& label, const QColor& color);

    qsizetype count() const;
    double xValue(qsizetype i) const;
    double yValue(qsizetype i) const;
};
