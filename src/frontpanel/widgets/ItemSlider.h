#pragma once

#include "frontpanel/widgets/InterfaceItem.h"
#include "frontpanel/widgets/MyWidget.h"

class QKeyEvent;

// A value bar in a trough. Selected, it takes the keys and reports each
// allowed step as signalChanged; it never changes its own value, which its
// owner writes to the daemon and sets back through setValue.
class ItemSlider : public MyWidget, public InterfaceItem
{
    Q_OBJECT
    Q_INTERFACES(InterfaceItem)

public:
    ItemSlider(QWidget* parent, int minimum, int maximum, int step);

    void normal() override;
    void hover() override;
    void select() override;

    void setValue(const QString& text);
    QString valueText() const { return QString::number(value_); }
    int value() const { return value_; }
    void setMinimum(int minimum) { minimum_ = minimum; }
    void setMaximum(int maximum) { maximum_ = maximum; }
    void setStep(int step) { step_ = step; }
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int step() const { return step_; }
    // The bar starts at the zero point instead of the minimum.
    void setGrowFromZero(bool growFromZero) { growFromZero_ = growFromZero; }
    const MyWidget* bar() const { return bar_; }

signals:
    void signalChanged(int delta);
    void signalDeselected();

private slots:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setState(const QString& state);
    void stepBy(int delta);
    int xOf(float value) const;

    int value_ = 0;
    int minimum_;
    int maximum_;
    int step_;
    bool growFromZero_ = false;
    MyWidget* bar_;
};
