#pragma once

#include "frontpanel/screens/Screen.h"

class StyledLabel;

// One centred message under a title: warnings, overlays and questions.
class ScreenWarning : public Screen
{
    Q_OBJECT

public:
    ScreenWarning(QWidget* parent, bool showSave, bool showBack);

    // Line feeds in the text give several centred lines.
    void setText(const QString& text);

private:
    StyledLabel* messageLabel_;
};
