#pragma once

#include <QVariant>
#include <QWidget>

class QPaintEvent;

// A plain widget that paints the background and border of its style sheet,
// which QWidget alone leaves undrawn. The base of screens and of the slider.
class MyWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MyWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setStyleProperty(const char* name, const QVariant& value);

private slots:
    void paintEvent(QPaintEvent* event) override;
};
