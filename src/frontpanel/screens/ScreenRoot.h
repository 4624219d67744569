#pragma once

#include "frontpanel/screens/ScreenData.h"

// The main menu, the bottom of the screen stack: it cannot be left. It
// builds the whole menu tree below it, once; the shared editors and the
// preset lists must exist before it.
class ScreenRoot : public ScreenData
{
    Q_OBJECT

public:
    explicit ScreenRoot(QWidget* parent = nullptr);
};
