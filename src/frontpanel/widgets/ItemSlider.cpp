#include "frontpanel/widgets/ItemSlider.h"

#include "frontpanel/widgets/FocusedItemKeys.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/ProgramEnd.h"

#include <QKeyEvent>

#include <cmath>
#include <limits>

ItemSlider::ItemSlider(QWidget* parent, int minimum, int maximum, int step)
    : MyWidget(parent), minimum_(minimum), maximum_(maximum), step_(step), bar_(new MyWidget(this))
{
    setStyleSheet(QStringLiteral("*{ background-color: #464646}"));
    bar_->setStyleSheet(
        QStringLiteral("*{ border: 0px}"
                       "*[state=\"normal\"]{   background-color: #44da6e}"
                       "*[state=\"hovered\"]{  background-color: #44da6e}"
                       "*[state=\"selected\"]{ background-color: #44da6e}"));
    normal();
}

void ItemSlider::setState(const QString& state)
{
    setStyleProperty("state", state);
    bar_->setStyleProperty("state", state);
}

void ItemSlider::normal()
{
    setState(QStringLiteral("normal"));
}

void ItemSlider::hover()
{
    setState(QStringLiteral("hovered"));
}

void ItemSlider::select()
{
    NavigationManager::instance()->pushFocus(this);
    setState(QStringLiteral("selected"));
}

int ItemSlider::xOf(float value) const
{
    // Beyond the ends the bar is clipped by the trough anyway; bounded, the
    // position of a far-off value still fits an int.
    const float fraction = qBound(
        0.0F, (value - static_cast<float>(minimum_)) / static_cast<float>(maximum_ - minimum_),
        1.0F);
    return static_cast<int>(fraction * static_cast<float>(width()));
}

void ItemSlider::setValue(const QString& text)
{
    // A value from the daemon may lie beyond int, or be no number at all.
    const double number = static_cast<double>(text.toFloat());
    value_ =
        std::isfinite(number)
            ? static_cast<int>(qBound(static_cast<double>(std::numeric_limits<int>::min()), number,
                                      static_cast<double>(std::numeric_limits<int>::max())))
            : 0;
    // A slider without a range has no bar geometry: leave the bar alone.
    if (maximum_ == minimum_) {
        return;
    }
    int x = 0;
    int barWidth = xOf(static_cast<float>(value_));
    if (growFromZero_) {
        const int zeroX = xOf(0.0F);
        const int valueX = barWidth;
        x = value_ > 0 ? zeroX : valueX;
        barWidth = value_ > 0 ? valueX - zeroX : zeroX - valueX;
    }
    // One pixel always shows.
    barWidth = qMax(barWidth, 1);
    // The bar always fills the trough's height, also when it grows from zero.
    bar_->move(x, bar_->y());
    bar_->setFixedSize(barWidth, height());
}

void ItemSlider::stepBy(int delta)
{
    const long long next = static_cast<long long>(value_) + delta;
    const bool allowed =
        delta > 0 ? minimum_ <= value_ && next <= maximum_ : minimum_ <= next && value_ <= maximum_;
    if (allowed) {
        emit signalChanged(delta);
    }
}

void ItemSlider::keyPressEvent(QKeyEvent* event)
{
    switch (focusedItemKey(event->key())) {
        case FocusedItemKey::Up:
        case FocusedItemKey::FastUp:
            stepBy(step_);
            break;
        case FocusedItemKey::Down:
        case FocusedItemKey::FastDown:
            stepBy(-step_);
            break;
        case FocusedItemKey::Commit:
        case FocusedItemKey::Cancel:
            NavigationManager::instance()->popFocus(this);
            emit signalDeselected();
            break;
        case FocusedItemKey::EndProgram:
            endProgram();
        case FocusedItemKey::None:
            break;
    }
}
