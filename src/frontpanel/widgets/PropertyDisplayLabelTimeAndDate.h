#pragma once

#include "frontpanel/widgets/PropertyDisplayLabel.h"

// Shows the date or the time of day of a date-time text "<date>T<time>".
class PropertyDisplayLabelTimeAndDate : public PropertyDisplayLabel
{
    Q_OBJECT

public:
    PropertyDisplayLabelTimeAndDate(QWidget* parent, bool showTime);

    void setText(const QString& text) override;

private:
    bool showTime_;
};
