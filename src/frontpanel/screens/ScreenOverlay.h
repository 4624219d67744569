#pragma once

#include "frontpanel/screens/ScreenWarning.h"

class QKeyEvent;

// A message the user cannot leave: a warning triangle at the right end of
// the title bar, and no key but Delete (which ends the program) acts. The
// system closes it when its cause has passed.
class ScreenOverlay : public ScreenWarning
{
    Q_OBJECT

public:
    explicit ScreenOverlay(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    StyledLabel* warningIcon_;
};
