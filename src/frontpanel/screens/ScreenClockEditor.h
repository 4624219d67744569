#pragma once

#include "frontpanel/screens/ScreenFieldEditor.h"

#include <initializer_list>

// The daemon's clock as one date-time text (2024-03-05T14:07:09): an editor
// edits one half in three fields and keeps the other half as text, so that
// Save writes a whole date-time. The fields are filled once per opening from
// the answer; the kept half follows the change notifications, which the
// daemon sends about once a second while the editor is on top, and it
// survives closing. Save writes only once both are known (the fields from
// this opening, the kept half from a notification); before that it writes
// nothing and leaves the editor open, so that no text without a date or a
// time, and no time of an earlier opening, reaches the clock. A clock value
// the daemon no longer has takes the kept half with the fields.
class ScreenClockEditor : public ScreenFieldEditor
{
    Q_OBJECT

public:
    enum class Half { Date, Time };

    void setActive(bool active) override;
    void propertyChanged(const QString& path, const QString& value) override;

    const QString& keptHalf() const { return kept_; }

protected:
    ScreenClockEditor(QWidget* parent, Half edited, std::initializer_list<Field> fields,
                      const QString& separator);

    void fillFrom(const QString& value) override;
    // The kept half goes with the fields.
    void loseValue() override;

protected slots:
    void savePressed() override;

private:
    Half edited_;
    QString kept_;
};
