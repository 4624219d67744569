/*
 * Splits the delivered text at its commas and lets a repeating timer step through the parts; the
 * setters and the timer slot share the list and the position in it.
 */
#include "frontpanel/widgets/PropertyDisplayLabelAudioInfo.h"

#include <QTimer>

PropertyDisplayLabelAudioInfo::PropertyDisplayLabelAudioInfo(QWidget* parent)
    : PropertyDisplayLabel(parent), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &PropertyDisplayLabelAudioInfo::tick);
}

void PropertyDisplayLabelAudioInfo::setText(const QString& text)
{
    timer_->stop();
    parts_ = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A new list may be shorter than the old position, so restart before tick indexes it.
    next_ = 0;
    tick();
    // Also without parts: it then keeps showing the empty text.
    timer_->start(kCycleMs);
}

void PropertyDisplayLabelAudioInfo::showUnknown()
{
    timer_->stop();
    parts_.clear();
    PropertyDisplayLabel::showUnknown();
}

void PropertyDisplayLabelAudioInfo::tick()
{
    if (parts_.isEmpty()) {
        PropertyDisplayLabel::setText(QString());
        return;
    }
    PropertyDisplayLabel::setText(parts_.at(next_));
    // Three parts give 0, 1, 2, then 0 again.
    next_ = (next_ + 1) % parts_.size();
}
