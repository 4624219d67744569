#pragma once

#include "frontpanel/widgets/StyledLabel.h"

class Bx3Property;

// A label that shows the value of a daemon property: "TBD" until the list
// screen that holds it delivers the property's display text, and again once
// the daemon says the value is gone (its property or node deleted, or an
// error answer).
class PropertyDisplayLabel : public StyledLabel
{
    Q_OBJECT

public:
    static constexpr const char* kUnknownText = "TBD";

    explicit PropertyDisplayLabel(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    // Back to "TBD", past any reformatting of a subclass.
    virtual void showUnknown();

    // Not owned; set by the list screen that shows the label.
    Bx3Property* boundProperty = nullptr;
};
