#pragma once

#include "objecttree/Bx3Node.h"
#include "runtime/Thread.h"

#include <cstdint>
#include <memory>
#include <string>

class PropertyText;

// /HEALTH: the chassis's health in one place. The board link hangs a mirror
// of each board's health node here ("IB1" ... "LS4"); init adds mirrors of
// the controller module's, the motherboard's and the two power trays'
// HEALTH nodes. Once a second its thread "Health" turns their state
// properties into semicolon-separated lists of devices with warnings and
// errors per category and into one overall state; the first two passes
// only count, so a fresh start shows nothing it has not seen settle.
//
// The properties are written only by that thread (through their own
// locks); the states it reads are the other nodes' properties.
class ZarnHealthNode : public Bx3Node, public Thread
{
public:
    static constexpr unsigned int kListLength = 64;
    static constexpr unsigned int kPeriodMs = 1000;
    // A state text is read into this many bytes.
    static constexpr unsigned int kStateTextSize = 100;
    static constexpr uint8_t kSilentTicks = 2;
    // By frame board index: "IB1" ... "IB6", "OB1" ... "OB6", "LS1" ... "LS4".
    static const char* const* const ioBoards;

    ZarnHealthNode();
    // Stops the thread if it still runs.
    ~ZarnHealthNode() override;

    // Mirrors /SYS/CECU/HEALTH, /SYS/HSMB/HEALTH and the two trays' HEALTH
    // nodes (with the drawers' Status and identity texts) as children;
    // whatever does not exist is left out.
    void init();
    // One aggregation.
    virtual void tick();

protected:
    void main() override;

private:
    enum Category : unsigned int { temperature, voltage, current, fan, psu, categoryCount };
    struct Lists
    {
        std::string warnings[categoryCount];
        std::string errors[categoryCount];
        uint8_t overall = 0;
    };

    std::shared_ptr<PropertyText> addList(const char* name, const char* manual);
    void linkDrawer(const char* name, const std::shared_ptr<Bx3Node>& drawer);
    // The child's state property into the category's lists.
    static void processProperty(Bx3Node* child, const char* device, const char* property,
                                Category category, Lists& lists);
    static void processOverallHealthState(Bx3Node* child, Lists& lists);
    static std::string readText(Bx3Node* child, const char* property);
    // Appends "device;" while the list stays within kListLength: a list is
    // never cut inside a name.
    static void appendDevice(std::string& list, const char* device);
    void aggregateBoards(Lists& lists);

    std::shared_ptr<PropertyText> overallHealthState_;
    std::shared_ptr<PropertyText> warnings_[categoryCount];
    std::shared_ptr<PropertyText> errors_[categoryCount];
    uint8_t startUpCounter_ = 0;
};
