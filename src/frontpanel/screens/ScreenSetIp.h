#pragma once

#include "frontpanel/screens/ScreenFieldEditor.h"

// The dotted IPv4 address editor: four octet fields from 0 to 255 that stop
// at their bounds. It reads the address at each opening and writes it on
// Save, which also closes it; Back and Escape close without writing. Save
// before the answer of the opening has filled the octets writes nothing
// and leaves the editor open.
class ScreenSetIp : public ScreenFieldEditor
{
    Q_OBJECT

public:
    explicit ScreenSetIp(QWidget* parent = nullptr);

    void setActive(bool active) override;

protected:
    void fillFrom(const QString& value) override;

private slots:
    void savePressed() override;
};

// The one address editor; null until the screens are created.
extern ScreenSetIp* screenSetIp;
