#pragma once

#include "frontpanel/widgets/ItemLabel.h"

class QKeyEvent;

// A wheel over the integers from a minimum to a maximum, shown after a
// prefix and optionally with leading zeros up to the maximum's width.
class ItemWheelRangeLabel : public ItemLabel
{
    Q_OBJECT

public:
    ItemWheelRangeLabel(QWidget* parent, int minimum, int maximum, bool wrap, bool leadingZeros,
                        const QString& prefix);

    // The value is the text as a decimal number (0 when it does not parse);
    // one out of range is kept and shown all the same, after a debug line.
    void setValue(const QString& text);
    // A text that is no value: a step starts from the minimum again.
    void showNoValue(const QString& text);
    int value() const { return value_; }
    void step(int delta);

signals:
    void valueChanged(int newValue);

private slots:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString savedText_;
    QString prefix_;
    int value_ = 0;
    int minimum_;
    int maximum_;
    bool leadingZeros_;
    bool wrap_;
    int digitCount_;
};
