#pragma once

#include "frontpanel/screens/ScreenData.h"

// "EDID": view the groups, switch an emulated EDID, save an attached one.
class ScreenEdid : public ScreenData
{
    Q_OBJECT

public:
    explicit ScreenEdid(QWidget* parent = nullptr);
};
