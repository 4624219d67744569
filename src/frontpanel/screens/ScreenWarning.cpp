/*
 * Shows one centred message, with Save and Back items chosen once at construction; the text can be
 * replaced at any time through setText.
 */
#include "frontpanel/screens/ScreenWarning.h"

#include "frontpanel/widgets/StyledLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ScreenWarning::ScreenWarning(QWidget* parent, bool showSave, bool showBack)
    : Screen(parent), messageLabel_(new StyledLabel(this))
{
    messageLabel_->setStyleSheet(
        QStringLiteral("*{ font-family: RobotoMedium; font-size: 19px; color: #FFFFFF}"));
    messageLabel_->setAlignment(Qt::AlignCenter);
    // Without wrapping, lines break only where the text itself has a line feed.
    messageLabel_->setWordWrap(false);
    centreBody(messageLabel_);
    if (showSave) {
        showSaveItem();
    }
    if (showBack) {
        showBackItem();
    }
}

void ScreenWarning::setText(const QString& text)
{
    messageLabel_->setText(text);
}
