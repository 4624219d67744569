#include "frontpanel/widgets/DataLinePreset.h"

#include "frontpanel/widgets/StyledLabel.h"

#include <QWidget>

DataLinePreset::DataLinePreset(QWidget* screen)
    : DataLine(screen), buttonLabel_(new StyledLabel(screen))
{}

void DataLinePreset::setupButtonLabel()
{
    setButton(0);
    addWidget(buttonLabel_);
}

void DataLinePreset::setButton(int button)
{
    button_ = button;
    buttonLabel_->setStyleSheet(QString::fromLatin1(button != 0 ? kBadgeStyle : kNoBadgeStyle));
    buttonLabel_->setText(button != 0 ? QString::number(button) : QString());
}
