#pragma once

#include "health/PowerDrawer.h"
#include "objecttree/Bx3Node.h"

#include <memory>

class PropertyText;

// The node "UID" of one power drawer: six read-only texts of its identity
// record, filled while the drawer is present with a version 2.0 record,
// "Invalid UID content!" while it is present with any other, and empty
// while it is out. It follows the drawer through its PowerDrawerView.
class ZarnPowerDrawerUidView : public Bx3Node
{
public:
    static constexpr const char* kInvalidContent = "Invalid UID content!";
    static constexpr const char* kValidVersion = "2.0";

    // The drawer is referenced and must outlive the view.
    explicit ZarnPowerDrawerUidView(PowerDrawer& drawer);
    ~ZarnPowerDrawerUidView() override;

    // Other drawers' ids are ignored.
    void onSteatedChanged(PowerDrawer::Id id, PowerDrawer::State state);
    void setProperties();
    void clearProperties(const char* text);

private:
    PowerDrawer& drawer_;
    std::shared_ptr<PropertyText> uidVersion_;
    std::shared_ptr<PropertyText> productName_;
    std::shared_ptr<PropertyText> manufacturerName_;
    std::shared_ptr<PropertyText> partNumber_;
    std::shared_ptr<PropertyText> serialNumber_;
    std::shared_ptr<PropertyText> hwVersion_;
};
