/*
 * Leaves the drawing to the current style: paintEvent copies the widget's state into a style
 * option and has PE_Widget drawn from it, which applies style sheet rules.
 */
#include "frontpanel/widgets/MyWidget.h"

#include "frontpanel/widgets/StyleProperty.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

MyWidget::MyWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

void MyWidget::setStyleProperty(const char* name, const QVariant& value)
{
    setWidgetStyleProperty(this, name, value);
}

void MyWidget::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
