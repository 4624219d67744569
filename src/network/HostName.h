#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyText.h"
#include "runtime/DelegatedEvent.h"

#include <memory>
#include <string>

// The controller's user-configurable host name: kept in kFile (the name and
// a line feed), shown as the NETWORK node's HostName, checked on every
// assignment and announced to the DNS-SD publication through the event.
class HostName
{
public:
    static constexpr const char* kFile = "/mnt/config/hostname";
    static constexpr unsigned int kMaxLength = 64;
    // What avahi takes: one DNS label.
    static constexpr unsigned int kMaxLabelLength = 63;

    class HostNameProperty : public PropertyText
    {
    public:
        explicit HostNameProperty(HostName* owner);
        // The checked assignment: a name against the rule is refused with
        // BX3_INVALID_VALUE and changes nothing; an accepted one is stored,
        // written to the file and announced, also when it did not change.
        [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;
        // Stores, writes and announces a name already checked.
        void assign(const std::string& name);

    private:
        HostName* owner_;
    };

    static HostName& getInstance();
    // Tests start from a store that was never initialised; handlers added
    // to the event go with the old instance.
    static void resetInstance();

    HostName();
    ~HostName();
    HostName(const HostName&) = delete;
    HostName& operator=(const HostName&) = delete;

    // Adds the property to the node and loads the stored name, the default
    // made valid (validNameFrom) when none is stored; a stored name is
    // checked by the stored-name rule, and one against it (or a default
    // that nothing valid is left of) leaves the property empty.
    void init(const std::shared_ptr<Bx3Node>& node, const std::string& defaultName);

    std::string getHostName();
    // The file's first line; "" when it cannot be opened.
    std::string loadFromFile() const;
    // Write errors are not detected: the name in effect is the property's.
    void saveToFile(const std::string& name) const;

    // Two to 63 letters, digits and hyphens, beginning and ending with a
    // letter or a digit: the rule of letters, digits, dots and hyphens
    // narrowed to what avahi publishes (avahi_is_valid_host_name: a single
    // label). Longer names are refused whole, so the file, the event, avahi
    // and the system all see the one text that was checked.
    static bool isValidHostName(const std::string& name);
    // What a stored name must follow to be loaded: the same without
    // avahi's narrowing, so that a dotted name stored before is kept.
    static bool followsStoredNameRule(const std::string& name);
    // The text with every byte a host name cannot hold left out (anything
    // but ASCII letters, digits and hyphens), cut to one label and of its
    // hyphens at both ends; "" when nothing is left.
    static std::string validNameFrom(const std::string& text);

    // Runs on the assigning thread with the accepted name.
    DelegatedEvent<void(const std::string&)> hostNameChanged;

private:
    HostNameProperty property_;
    std::weak_ptr<Bx3Node> node_;
};
