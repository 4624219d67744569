#pragma once

#include "health/PowerDrawer.h"

#include <memory>
#include <vector>

class Bx3Node;
class Property;
class PropertyBool;
class ZarnPowerDrawerUidView;

// Shows one power drawer on its node (/SYS/POWERCOMBINER/POWERDRAWER<n>):
// "Seated", the child "UID" with the record's texts, and mirrors of four of
// them on the node itself. Built without a node it shows nothing and never
// follows the drawer (the four-slot frame has no power combiner).
//
// What it hangs on the node is taken off again when it goes, and it leaves
// the drawer's event before the drawer may go.
class PowerDrawerView
{
public:
    static constexpr const char* kMirrored[] = {"ProductName", "ManufacturerName", "PartNumber",
                                                "SerialNumber"};

    // The drawer is referenced and must outlive the view.
    PowerDrawerView(PowerDrawer& drawer, const std::shared_ptr<Bx3Node>& node);
    virtual ~PowerDrawerView();
    PowerDrawerView(const PowerDrawerView&) = delete;
    PowerDrawerView& operator=(const PowerDrawerView&) = delete;

    // Other drawers' ids are ignored.
    void onSteatedChanged(PowerDrawer::Id id, PowerDrawer::State state);

private:
    PowerDrawer& drawer_;
    std::weak_ptr<Bx3Node> node_;
    std::shared_ptr<PropertyBool> seated_;
    std::shared_ptr<ZarnPowerDrawerUidView> uidView_;
    std::vector<std::shared_ptr<Property>> mirrors_;
};
