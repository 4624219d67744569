/*
 * Steps a label through a list of option texts. The shown text itself is the position: step looks
 * it up in the options, moves from there and shows the result. setCurrent also records the text as
 * saved, while steps leave the saved one alone until the edit is committed.
 */
#include "frontpanel/widgets/ItemWheelListLabel.h"

#include <QKeyEvent>
#include <QtDebug>

ItemWheelListLabel::ItemWheelListLabel(QWidget* parent, bool wrap)
    : ItemLabel(parent, true, true), wrap_(wrap)
{}

void ItemWheelListLabel::clear()
{
    options_.clear();
    setText(QString());
}

void ItemWheelListLabel::setCurrent(const QString& text)
{
    // An unknown text is only logged; it is still shown and saved, and step then does nothing
    // until a listed option is shown.
    if (!options_.contains(text)) {
        qDebug().noquote() << QStringLiteral("ItemWheelListLabel: No such option in list: ") + text;
    }
    savedText_ = text;
    setText(text);
}

void ItemWheelListLabel::addOption(const QString& text)
{
    if (options_.contains(text)) {
        return;
    }
    options_.append(text);
    if (options_.size() == 1) {
        setCurrent(text);
    }
}

void ItemWheelListLabel::insertOption(const QString& before, const QString& text)
{
    const int index = options_.indexOf(before);
    if (index < 0) {
        options_.append(text);
    } else {
        options_.insert(index, text);
    }
}

void ItemWheelListLabel::setOptions(const QStringList& options)
{
    options_ = options;
    if (options_.isEmpty()) {
        setText(QString());
    } else {
        setCurrent(options_.first());
    }
}

void ItemWheelListLabel::step(int delta)
{
    const int n = count();
    const int current = options_.indexOf(text());
    // Also keeps the modulo below from dividing by zero.
    if (n == 0 || current < 0) {
        return;
    }
    int index = current + delta;
    if (wrap_) {
        // The remainder of a negative number is negative in C++, hence the added n: with 4
        // options, -1 from index 0 gives -1, then 3, the last one.
        index = ((index % n) + n) % n;
    } else {
        index = delta <= 0 ? qMax(index, 0) : qMin(index, n - 1);
    }
    setText(options_.at(index));
    emit signalScrolled();
}

void ItemWheelListLabel::keyPressEvent(QKeyEvent* event)
{
    wheelKeyPress(event->key(), savedText_, [this](int delta) { step(delta); });
}
