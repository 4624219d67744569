#include "frontpanel/widgets/MyScroll.h"

#include <QGridLayout>

namespace {

constexpr int kGridSpacing = 8;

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
    auto* inner = new QWidget;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidget(inner);
    setWidgetResizable(true);
    grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kGridSpacing);
    grid->setVerticalSpacing(kGridSpacing);
}

void MyScroll::hoverEvent()
{
    if (auto* widget = qobject_cast<QWidget*>(sender())) {
        ensureWidgetVisible(widget, 0, kHoverMargin);
    }
}
