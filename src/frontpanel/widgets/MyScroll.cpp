#include "frontpanel/widgets/MyScroll.h"

#include <QGridLayout>
#include <QScrollBar>

namespace {

constexpr int kGridSpacing = 8;

// The inner widget, which the scroll area makes as wide as the view
// whatever its rows need: a grid given less than its minimum width takes
// it from its widest columns first, so the narrow ones (markers, badges)
// stay whole. Its height is what the rows need, so they scroll.
class RowArea : public QWidget
{
public:
    QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }
};

}  // namespace

MyScroll::MyScroll(QWidget* parent) : QScrollArea(parent)
{
    setStyleSheet(
        QStringLiteral("QScrollBar{ border: 1px solid #2a2a2a; background: #2a2a2a; "
                       "max-width: 6px}QScrollBar::handle{ background: #5e5e5e}"
                       "QScrollBar::add-line{ background: none}"
                       "QScrollBar::sub-line{ background: none}"
                       "QScrollBar::add-page{ background: none}"
                       "QScrollBar::sub-page{ background: none}"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidget(new RowArea);
    setWidgetResizable(true);
    renewGrid();
}

QGridLayout* MyScroll::renewGrid()
{
    delete grid;
    grid = new QGridLayout(widget());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGridSpacing);
    grid->setVerticalSpacing(kGridSpacing);
    return grid;
}

void MyScroll::hoverEvent()
{
    auto* hovered = qobject_cast<QWidget*>(sender());
    if (hovered == nullptr || !widget()->isAncestorOf(hovered)) {
        return;
    }
    // What ensureWidgetVisible does, but only up and down: its sideways
    // scroll would shift every row and keep them so.
    const int top = hovered->mapTo(widget(), QPoint(0, 0)).y();
    const int bottom = top + hovered->height() - 1;
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (top >= bar->value() && bottom < bar->value() + height) {
        return;
    }
    const int wantedTop = top - kHoverMargin;
    const int wantedBottom = bottom + kHoverMargin;
    if (wantedBottom - wantedTop + 1 > height) {
        bar->setValue((wantedTop + wantedBottom) / 2 - height / 2);
    } else if (wantedBottom >= bar->value() + height) {
        bar->setValue(wantedBottom - height);
    } else if (wantedTop < bar->value()) {
        bar->setValue(wantedTop);
    }
}
