#pragma once

#include "app/SysfsAttribute.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyLimitedInteger.h"

// /SYS/CECU/LCD: the backlight brightness (0 to 10, written to the backlight
// as tenfold) and two settings of the front panel (AutoTake, ControlLock),
// all persisted. The daemon itself only applies the brightness.
class ZarnCecuLcdNode : public Bx3Node
{
public:
    static constexpr const char* kBacklightPath = "/sys/class/backlight/backlight/brightness";
    static constexpr int kMinimumBrightness = 0;
    static constexpr int kMaximumBrightness = 10;
    // A fresh database, and the lowest level the method steps down to: it
    // never switches the backlight off, a SET may.
    static constexpr int kDefaultBrightness = 10;
    static constexpr int kLowestSteppedBrightness = 1;
    static constexpr unsigned kBacklightScale = 10;

    ZarnCecuLcdNode();
    ~ZarnCecuLcdNode() override;

    // Loads the settings (defaults for those never stored) and applies the
    // brightness. Once, after the node is in the tree: the rows are keyed
    // by its path.
    void loadFromDb();
    // A backlight file that refuses the level is logged; the value still
    // counts (the start-up load).
    void setBrightness(unsigned level);
    void handlePropertyChange(Property* property) override;
    // A SET of Brightness reaches the backlight first: a level it refuses
    // answers 10 and the property keeps the level shown.
    [[nodiscard]] Bx3ErrorCodes_t setPropertyValue(const char* name, char* value,
                                                   unsigned int len) override;

    // "+" and "-" step by one, a signed number steps by that much; the
    // level never goes below 1 this way. A level out of range changes
    // nothing and still answers success; an argument that is no number is
    // 4, a level the backlight refuses 10.
    [[nodiscard]] Bx3ErrorCodes_t incrementMethodCallback(ArgumentList* arguments, char* out,
                                                          unsigned int outLength);

    int getBrightness() { return brightness_.getValue(); }

private:
    // Writes the level unless the backlight holds it already; false, and
    // logged, when the file refused it.
    bool applyBrightness(unsigned level);

    PropertyDatabaseContainer<PropertyLimitedInteger> brightness_;
    PropertyDatabaseContainer<PropertyBool> autoTake_;
    PropertyDatabaseContainer<PropertyBool> controlLock_;
    ObjectMethod<ZarnCecuLcdNode> changeBrightnessMethod_;
    SysfsAttribute backlight_;
    // The level the backlight took last; none before the first write.
    unsigned applied_ = kNoLevel;
    static constexpr unsigned kNoLevel = ~0u;
};
