#include "frontpanel/widgets/DataLinePreset.h"

#include "frontpanel/widgets/StyledLabel.h"

#include <QWidget>

DataLinePreset::DataLinePreset(QWidget* screen)
    : DataLine(screen), buttonLabel_(new StyledLabel(screen))
{}

void DataLinePreset::setupButtonLabel()
{
    button_ = 0;
    buttonLabel_->setStyleSheet(QString::fromLatin1(kNoBadgeStyle));
    buttonLabel_->setText(QString());
    addWidget(buttonLabel_);
    // As the row's other labels, in the list's grid.
    buttonLabel_->ensurePolished();
}

void DataLinePreset::setButton(int button)
{
    // A new style sheet polishes the badge again: only when its frame comes
    // or goes, not for every row of a sort.
    if ((button != 0) != (button_ != 0)) {
        buttonLabel_->setStyleSheet(QString::fromLatin1(button != 0 ? kBadgeStyle : kNoBadgeStyle));
    }
    button_ = button;
    buttonLabel_->setText(button != 0 ? QString::number(button) : QString());
}
