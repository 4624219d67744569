#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/ScreenData.h"

#include <array>

// The four EDID groups, each row opening the shared viewer on its group.
class ScreenEdidView : public ScreenData
{
    Q_OBJECT

public:
    explicit ScreenEdidView(QWidget* parent = nullptr);

private:
    // Never read: each carries its group's path to the viewer.
    std::array<Bx3Property, 4> groups_;
};
