#pragma once

#include <QScrollArea>

class QGridLayout;

// The scroll area of a list: a thin scroll bar, no frame, no focus, and a
// grid on its inner widget that the list fills with rows. It scrolls up
// and down only: the grid is never wider than the view, and when a row
// would be (a long preset name, a long value) the widest column gives up
// the width and its texts are cut at their right edge.
class MyScroll : public QScrollArea
{
    Q_OBJECT

public:
    // Kept between a hovered row and the edge of the view.
    static constexpr int kHoverMargin = 24;

    explicit MyScroll(QWidget* parent = nullptr);

    // An empty grid in the place of the one there, whose items and row
    // layouts go with it (its widgets stay): a grid never gives back the
    // rows its removed items leave.
    QGridLayout* renewGrid();

    QGridLayout* grid = nullptr;

public slots:
    // Scrolls the widget that sent the signal into view, vertically only.
    void hoverEvent();
};
