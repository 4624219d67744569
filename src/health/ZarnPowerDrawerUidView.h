#pragma once

#include "health/PowerDrawer.h"
#include "objecttree/Bx3Node.h"
#include "runtime/LoggedFault.h"

#include <memory>
#include <string>
#include <utility>

class PropertyText;

// The node "UID" of one power drawer: six read-only texts of its identity
// record, filled while the drawer is present with a version 2.0 record,
// "Invalid UID content!" while it is present with any other, and empty
// while it is out. It follows the drawer through its PowerDrawerView, on
// the polling thread. Why a record is shown as invalid (it cannot be read,
// fails its check or is of another version) is logged, naming the drawer,
// once when it is seen and once when it ends (a valid record, or the drawer
// pulled out).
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
    // Why the record's version text is not the valid one.
    std::pair<unsigned int, std::string> faultOf(const ZarnPowerDrawerUid* uid,
                                                 const std::string& version) const;

    PowerDrawer& drawer_;
    LoggedFault recordFault_;
    std::shared_ptr<PropertyText> uidVersion_;
    std::shared_ptr<PropertyText> productName_;
    std::shared_ptr<PropertyText> manufacturerName_;
    std::shared_ptr<PropertyText> partNumber_;
    std::shared_ptr<PropertyText> serialNumber_;
    std::shared_ptr<PropertyText> hwVersion_;
};
