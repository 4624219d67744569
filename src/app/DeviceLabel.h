#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyText.h"
#include "runtime/DelegatedEvent.h"

#include <memory>
#include <string>

// The free text a user gives the device (its place in a rack, say), shown
// and set as /MANAGEMENT/LABEL.DeviceLabel, kept in the database and
// followed by the mDNS announcement through the label-changed event.
class DeviceLabel
{
public:
    static constexpr unsigned int kMaxLength = 64;
    // The frame's model name.
    static constexpr const char* kDefaultLabel = "ZARN-QD24K";

    class DeviceLabelProperty : public PropertyText
    {
    public:
        explicit DeviceLabelProperty(DeviceLabel* owner);
        // Fires the event on every set, also when the text did not change.
        [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;

    private:
        DeviceLabel* owner_;
    };
    using PersistedLabel = PropertyDatabaseContainer<DeviceLabelProperty>;

    static DeviceLabel& getInstance();
    // Tests start from a label that was never initialised. Handlers added
    // to the event are dropped with the old instance.
    static void resetInstance();

    DeviceLabel();
    virtual ~DeviceLabel();
    DeviceLabel(const DeviceLabel&) = delete;
    DeviceLabel& operator=(const DeviceLabel&) = delete;

    // Hangs LABEL under MANAGEMENT, loads the stored label and stores the
    // default when there is none. Called once by the node skeleton.
    void init(const std::shared_ptr<Bx3Node>& management);

    // Takes LABEL out of MANAGEMENT. The tree only refers to LABEL, so
    // MANAGEMENT's owner calls this before MANAGEMENT goes.
    void detach();

    // Empty until init has run.
    std::string getDeviceLabel();

    // Runs on the thread that sets the label, with the label now in effect.
    DelegatedEvent<void(const std::string&)> labelChanged;

private:
    Bx3Node node_;
    PersistedLabel property_;
};
