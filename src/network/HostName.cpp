#include "network/HostName.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"

#include <avahi-common/domain.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace {
std::unique_ptr<HostName>& storage()
{
    static std::unique_ptr<HostName> instance;
    return instance;
}
}  // namespace

HostName::HostNameProperty::HostNameProperty(HostName* owner)
    : PropertyText("HostName", "", HostName::kMaxLength), owner_(owner)
{
    setManual("[<text>] User configurable host name of the device.");
}

Bx3ErrorCodes_t HostName::HostNameProperty::setValue(const char* text)
{
    const std::string name = text != nullptr ? text : "";
    if (!isValidHostName(name)) {
        return BX3_INVALID_VALUE;
    }
    assign(name);
    return BX3_OK;
}

void HostName::HostNameProperty::assign(const std::string& name)
{
    (void)PropertyText::setValue(name.c_str());  // the caller checked the name
    owner_->saveToFile(name);
    owner_->hostNameChanged(name);
}

HostName& HostName::getInstance()
{
    std::unique_ptr<HostName>& instance = storage();
    if (!instance) {
        instance = std::make_unique<HostName>();
    }
    return *instance;
}

void HostName::resetInstance()
{
    storage().reset();
}

HostName::HostName() : property_(this) {}

HostName::~HostName()
{
    if (std::shared_ptr<Bx3Node> node = node_.lock()) {
        node->removeProperty(&property_);
    }
}

void HostName::init(const std::shared_ptr<Bx3Node>& node, const std::string& defaultName)
{
    if (node) {
        node->addProperty(&property_);
        node_ = node;
    }
    std::string name = loadFromFile();
    const bool stored = !name.empty();
    // The default comes from outside bytes (the serial number, the SoC id):
    // made to follow the rule, so a first start still publishes a name.
    if (!stored) {
        name = validNameFrom(defaultName);
    }
    // A valid name is written back, so the default is stored on the first
    // start. A name stored before SET took only what avahi publishes (one
    // with a dot) is kept: the system still takes it, and a client's setting
    // is not lost by an upgrade. A stored name against the older rule too
    // leaves the property empty, so the log says why.
    if (stored ? followsStoredNameRule(name) : isValidHostName(name)) {
        property_.assign(name);
    } else {
        CpuLog::getLog()->log(Log::Error, "HostName", 0,
                              "%s host name against the rule, none set: %s",
                              stored ? "Stored" : "Default", name.c_str());
    }
    property_.requestUpdate();
}

std::string HostName::validNameFrom(const std::string& text)
{
    std::string name;
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-') {
            name += c;
        }
    }
    name.resize(std::min<size_t>(name.size(), kMaxLabelLength));
    const size_t first = name.find_first_not_of('-');
    if (first == std::string::npos) {
        return "";
    }
    return name.substr(first, name.find_last_not_of('-') - first + 1);
}

std::string HostName::getHostName()
{
    char text[kMaxLength + 1];
    (void)property_.getValue(text, sizeof(text));  // a sized buffer is never refused
    return text;
}

std::string HostName::loadFromFile() const
{
    std::ifstream in(bxr::SystemRoot::resolve(kFile));
    std::string line;
    if (!in || !std::getline(in, line)) {
        return "";
    }
    return line;
}

void HostName::saveToFile(const std::string& name) const
{
    std::ofstream out(bxr::SystemRoot::resolve(kFile), std::ios::trunc);
    out << name << '\n';
}

bool HostName::followsStoredNameRule(const std::string& name)
{
    if (name.size() > kMaxLength) {
        return false;
    }
    static const std::regex rule("(?=^[a-zA-Z0-9])[a-zA-Z0-9.-]+[a-zA-Z0-9]$",
                                 std::regex::ECMAScript | std::regex::icase);
    return std::regex_match(name, rule);
}

bool HostName::isValidHostName(const std::string& name)
{
    // The name is the mDNS host name too, and avahi takes one DNS label of
    // at most 63 bytes: a name with a dot would be stored and then refused
    // by the daemon, so it is refused here, where the client hears of it.
    return followsStoredNameRule(name) && avahi_is_valid_host_name(name.c_str()) != 0;
}
