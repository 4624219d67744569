#pragma once

#include "frontpanel/widgets/DataLine.h"

class StyledLabel;
class QWidget;

// A row of a preset list: the preset's name, and the number of the preset
// button it belongs to in a framed badge at its end (0: none, no frame).
class DataLinePreset : public DataLine
{
    Q_OBJECT

public:
    static constexpr const char* kBadgeStyle =
        "*{ font-family: RobotoLight; font-size: 17px; color: #FFFFFF;border:2px solid grey; "
        "border-radius: 5px;}";
    static constexpr const char* kNoBadgeStyle =
        "*{ font-family: RobotoLight; font-size: 17px; color: #FFFFFF;}";

    // The badge is a child of the row's screen.
    explicit DataLinePreset(QWidget* screen);

    // Once the row is built: an empty badge at the row's end.
    void setupButtonLabel();
    void setButton(int button);
    int button() const { return button_; }
    StyledLabel* buttonLabel() const { return buttonLabel_; }

private:
    StyledLabel* buttonLabel_;
    int button_ = 0;
};
