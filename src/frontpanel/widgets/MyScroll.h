#pragma once

#include <QScrollArea>

class QGridLayout;

// The scroll area of a list: a thin scroll bar, no frame, no focus, and a
// grid on its inner widget that the list fills with rows.
class MyScroll : public QScrollArea
{
    Q_OBJECT

public:
    // Kept between a hovered row and the edge of the view.
    static constexpr int kHoverMargin = 24;

    explicit MyScroll(QWidget* parent = nullptr);

    QGridLayout* grid;

public slots:
    // Scrolls the widget that sent the signal into view.
    void hoverEvent();
};
