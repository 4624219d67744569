#pragma once

#include "network/Marvell88E6193XSwitchPort.h"
#include "network/SwitchCounterProperty.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyText.h"

#include <array>
#include <memory>

// A port of an 88E6193X: Link, Speed and Duplexity as texts from the port
// status register, and the port's traffic counters, all read from the switch
// at every GET. No link polling, no Text, no settings. "refreshAll" announces
// all thirteen properties whether or not they changed.
class Marvell88E6193XSwitchPortNode : public Bx3Node
{
public:
    static constexpr unsigned kTextLength = 64;
    static constexpr unsigned kCounterCount = 10;
    // In member order (the order refreshAll announces them).
    static const SwitchCounterProperty::Row kCounters[kCounterCount];

    // One of the three link texts, from one read of the port status.
    class PropertyLinkText : public PropertyText
    {
    public:
        enum Field { link, speed, duplexity };

        PropertyLinkText(Field field, Marvell88E6193XSwitchPort* port);
        // A status that cannot be read shows as no link.
        [[nodiscard]] Bx3ErrorCodes_t getValue(char* buffer, unsigned int size) override;
        using PropertyText::getValue;

    private:
        Field field_;
        Marvell88E6193XSwitchPort* port_;
    };

    // The port belongs to its switch.
    Marvell88E6193XSwitchPortNode(const char* name, Marvell88E6193XSwitchPort* port);
    ~Marvell88E6193XSwitchPortNode() override;

private:
    [[nodiscard]] Bx3ErrorCodes_t refreshAll(ArgumentList* arguments, char* result,
                                             unsigned int size);

    Marvell88E6193XSwitchPort* port_;
    PropertyLinkText link_;
    PropertyLinkText speed_;
    PropertyLinkText duplexity_;
    std::array<std::unique_ptr<SwitchCounterProperty>, kCounterCount> counters_;
    ObjectMethod<Marvell88E6193XSwitchPortNode> refreshAll_;
};
