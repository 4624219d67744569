#pragma once

#include "frontpanel/widgets/StyledLabel.h"

class Bx3Property;

// A label that shows the value of a daemon property: "TBD" until the list
// screen that holds it delivers the property's display text.
class PropertyDisplayLabel : public StyledLabel
{
    Q_OBJECT

public:
    static constexpr const char* kUnknownText = "TBD";

    explicit PropertyDisplayLabel(QWidget* parent = nullptr);

    void setText(const QString& text) override;

    // Not owned; set by the list screen that shows the label.
    Bx3Property* boundProperty = nullptr;
};
