#include "frontpanel/widgets/ItemWheelRangeLabel.h"

#include <QKeyEvent>
#include <QtDebug>

ItemWheelRangeLabel::ItemWheelRangeLabel(QWidget* parent, int minimum, int maximum, bool wrap,
                                         bool leadingZeros, const QString& prefix)
    : ItemLabel(parent, true, true),
      prefix_(prefix),
      value_(minimum),
      minimum_(minimum),
      maximum_(maximum),
      leadingZeros_(leadingZeros),
      wrap_(wrap),
      digitCount_(QString::number(maximum).size())
{}

void ItemWheelRangeLabel::setValue(const QString& text)
{
    value_ = text.toInt();
    if (value_ < minimum_ || value_ > maximum_) {
        qDebug().noquote() << QStringLiteral(
                                  "ItemWheelRangeLabel: value(%1) is out of range "
                                  "determined by min(%2) and max(%3)")
                                  .arg(text)
                                  .arg(minimum_)
                                  .arg(maximum_);
    }
    // Saved as shown, so that Escape restores the prefix too.
    savedText_ = prefix_ + text;
    setText(savedText_);
}

void ItemWheelRangeLabel::showNoValue(const QString& text)
{
    value_ = minimum_;
    savedText_ = text;
    setText(text);
}

void ItemWheelRangeLabel::step(int delta)
{
    // An empty range has no value to step to; a value outside the range
    // (after setValue of such a text) first comes back to its nearer end.
    if (maximum_ < minimum_) {
        return;
    }
    const int start = qBound(minimum_, value_, maximum_);
    const int v = start + delta;
    int next;
    if (wrap_) {
        const int range = maximum_ - minimum_ + 1;
        next = minimum_ + (((v - minimum_) % range) + range) % range;
    } else {
        next = delta <= 0 ? qMax(v, minimum_) : qMin(v, maximum_);
    }
    const QString number = QString::number(next);
    setText(prefix_ +
            (leadingZeros_ ? number.rightJustified(digitCount_, QLatin1Char('0')) : number));
    value_ = next;
    emit valueChanged(next);
}

void ItemWheelRangeLabel::keyPressEvent(QKeyEvent* event)
{
    // A range wheel's value stays where the steps took it on Escape.
    wheelKeyPress(event->key(), savedText_, [this](int delta) { step(delta); });
}
