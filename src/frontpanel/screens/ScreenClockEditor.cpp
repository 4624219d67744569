/*
 * Splits a date-time text at its "T" into the half shown in the fields and the half carried along
 * as text. fillFrom takes the edited half, propertyChanged the other one, and savePressed joins
 * the two, date first. The deriving class chooses the half, the fields and their separator.
 */
#include "frontpanel/screens/ScreenClockEditor.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"

namespace {

const QLatin1Char kHalvesSeparator('T');

// The date (before the first "T") or the time (after it); false when the
// value has no time.
bool halfOf(const QString& value, ScreenClockEditor::Half half, QString* text)
{
    // "2024-03-05T14:07:09" has its "T" at 10: the date is the 10 characters before it, the time
    // "14:07:09". Without a "T" the whole value counts as the date, and a request for the time
    // leaves *text untouched.
    const int t = value.indexOf(kHalvesSeparator);
    if (half == ScreenClockEditor::Half::Date) {
        *text = t < 0 ? value : value.left(t);
        return true;
    }
    if (t < 0) {
        return false;
    }
    *text = value.mid(t + 1);
    return true;
}

ScreenClockEditor::Half otherHalf(ScreenClockEditor::Half half)
{
    return half == ScreenClockEditor::Half::Date ? ScreenClockEditor::Half::Time
                                                 : ScreenClockEditor::Half::Date;
}

}  // namespace

ScreenClockEditor::ScreenClockEditor(QWidget* parent, Half edited,
                                     std::initializer_list<Field> fields, const QString& separator)
    : ScreenFieldEditor(parent, fields, separator), edited_(edited)
{}

void ScreenClockEditor::setActive(bool active)
{
    if (property() == nullptr) {
        return;
    }
    const QString node = bx3NodeOfPath(property()->readPath());
    if (active) {
        readValue();
        open(node);
    } else {
        Bx3Sink::close(node);
    }
}

void ScreenClockEditor::fillFrom(const QString& value)
{
    QString half;
    if (halfOf(value, edited_, &half)) {
        fill(half.split(separator()));
    }
}

void ScreenClockEditor::loseValue()
{
    ScreenFieldEditor::loseValue();
    kept_.clear();
}

void ScreenClockEditor::propertyChanged(const QString& path, const QString& value)
{
    QString half;
    // Only the kept half follows the clock; the fields are left alone, so a running clock does not
    // overwrite what is being edited.
    if (isReadPath(path) && halfOf(value, otherHalf(edited_), &half)) {
        kept_ = half;
    }
}

void ScreenClockEditor::savePressed()
{
    if (!isFilled() || kept_.isEmpty()) {
        return;
    }
    const QString edited = shownValue();
    // A date edited to "2024-03-06" with "14:07:09" kept is written as "2024-03-06T14:07:09".
    write(*property(), edited_ == Half::Date ? edited + kHalvesSeparator + kept_
                                             : kept_ + kHalvesSeparator + edited);
    hideMe();
}
