/*
 * Edits an address as four octet fields. Opening starts a read, whose answer is split at the dots
 * to fill them; saving writes the shown text as one value and then hides the editor.
 */
#include "frontpanel/screens/ScreenSetIp.h"

#include "frontpanel/protocol/Bx3Property.h"

namespace {

constexpr int kOctetWidth = 55;
constexpr ScreenFieldEditor::Field kOctet = {0, 255, false, kOctetWidth};

}  // namespace

ScreenSetIp* screenSetIp = nullptr;

ScreenSetIp::ScreenSetIp(QWidget* parent)
    : ScreenFieldEditor(parent, {kOctet, kOctet, kOctet, kOctet}, QStringLiteral("."))
{}

void ScreenSetIp::setActive(bool active)
{
    if (active && property() != nullptr) {
        readValue();
    }
}

void ScreenSetIp::fillFrom(const QString& value)
{
    fill(value.split(QLatin1Char('.')));
}

void ScreenSetIp::savePressed()
{
    if (!isFilled()) {
        return;
    }
    write(*property(), shownValue());
    hideMe();
}
