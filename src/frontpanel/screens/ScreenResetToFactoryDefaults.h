#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/ScreenWarning.h"

// The question before the device returns to its factory defaults: Yes
// calls the daemon and closes, No and Escape only close. It opens with Yes
// hovered.
class ScreenResetToFactoryDefaults : public ScreenWarning, public Bx3Sink
{
    Q_OBJECT

public:
    explicit ScreenResetToFactoryDefaults(QWidget* parent = nullptr);

private slots:
    void savePressed() override;
};

// The one question; null until the screens are created.
extern ScreenResetToFactoryDefaults* screenResetToFactoryDefaults;
