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
    messageLabel_->setWordWrap(false);
    bodyLayout->addStretch(1);
    bodyLayout->addWidget(messageLabel_);
    bodyLayout->addStretch(1);
    mainLayout->addLayout(headerLayout);
    mainLayout->addStretch(1);
    mainLayout->addLayout(bodyLayout);
    mainLayout->addStretch(1);
    mainLayout->addLayout(footerLayout);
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
