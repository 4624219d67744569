/*
 * Puts a red triangle on a warning screen and takes over its key handling, so that Delete is the
 * one key with an effect.
 */
#include "frontpanel/screens/ScreenOverlay.h"

#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ProgramEnd.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QKeyEvent>

namespace {

constexpr int kIconX = 298;

}  // namespace

ScreenOverlay::ScreenOverlay(QWidget* parent)
    : ScreenWarning(parent, false, false), warningIcon_(new StyledLabel(this))
{
    warningIcon_->setStyleSheet(
        QStringLiteral("*{ font-family: FontAwesome; font-size: 15px; color: red}"));
    warningIcon_->setText(IconGlyphs::kExclamationTriangle);
    warningIcon_->move(kIconX, 0);
}

void ScreenOverlay::keyPressEvent(QKeyEvent* event)
{
    // Other keys end here: the base handler is not called, and Qt leaves the event accepted, so it
    // does not travel on to the parent widget.
    if (event->key() == Qt::Key_Delete) {
        endProgram();
    }
}
