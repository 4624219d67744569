/*
 * Shows the stored network settings beside the live ones and passes changes on. init() and
 * updateProperties() load the configurator's record into the writable static properties, while the
 * monitor's calls fill the read-only ones. applySettings() reads the static properties back into
 * one record for the configurator, so a client writes the values first and calls the method last.
 */
#include "network/NetworkNode.h"

#include "network/PropertyIpV4Netmask.h"
#include "objecttree/PropertyIpV4.h"

namespace {

// The manual texts are shared by a static property and the live one that shows the same kind of
// value.
constexpr const char* kAddressManual = "[<IP_address>] The IP address.";
constexpr const char* kMaskManual = "[<subnet_mask>] The subnet mask.";
constexpr const char* kGatewayManual = "[<IP_address>] The IP address of the gateway.";

// Finishes the manual and the access mode before the caller gets the property, so the constructor
// can attach it as it is.
template <typename T>
std::shared_ptr<T> makeProperty(const char* name, const char* manual, bool readOnly)
{
    auto property = std::make_shared<T>(name);
    property->setManual(manual);
    property->setReadOnly(readOnly);
    return property;
}

}  // namespace

// The live mask is a plain PropertyIpV4, unlike the static one: it reports what the interface has
// and needs no netmask test.
NetworkNode::NetworkNode(const char* name, NetworkConfiguratorInterface* configurator)
    : Bx3Node(name),
      configurator_(configurator),
      dhcpEnabled_(makeProperty<PropertyBool>("DhcpEnabled", "[bool] Use DHCP?", false)),
      staticIpAddress_(makeProperty<PropertyIpV4>("StaticIpAddress", kAddressManual, false)),
      staticNetworkMask_(
          makeProperty<PropertyIpV4Netmask>("StaticNetworkMask", kMaskManual, false)),
      staticGatewayAddress_(
          makeProperty<PropertyIpV4>("StaticGatewayAddress", kGatewayManual, false)),
      ipAddress_(makeProperty<PropertyIpV4>("IpAddress", kAddressManual, true)),
      networkMask_(makeProperty<PropertyIpV4>("NetworkMask", kMaskManual, true)),
      gatewayAddress_(makeProperty<PropertyIpV4>("GatewayAddress", kGatewayManual, true)),
      applySettings_(
          std::make_shared<NetworkMethod>("applySettings", this, &NetworkNode::applySettings, 1)),
      factoryDefault_(
          std::make_shared<NetworkMethod>("factoryDefault", this, &NetworkNode::factoryDefault, 1))
{
    addProperty(dhcpEnabled_);
    addProperty(staticIpAddress_);
    addProperty(staticNetworkMask_);
    addProperty(staticGatewayAddress_);
    addProperty(ipAddress_);
    addProperty(networkMask_);
    addProperty(gatewayAddress_);
    applySettings_->setManual("Apply the new network settings.");
    factoryDefault_->setManual("Set network settings to factory default.");
    addMethod(applySettings_);
    addMethod(factoryDefault_);
}

NetworkNode::~NetworkNode() = default;

int NetworkNode::init()
{
    return updateProperties();
}

int NetworkNode::updateProperties()
{
    NetworkSettings settings;
    // Loaded into a local record first: when the configurator fails, its error is returned and the
    // properties keep their values.
    const int result = configurator_->getNetwork(&settings);
    if (result != 0) {
        return result;
    }
    // A value the property refuses (a mask that is not contiguous) keeps
    // the one shown; the others still load.
    (void)dhcpEnabled_->setValue(settings.dhcp);  // a plain bool: always taken
    staticIpAddress_->setAddress(settings.address);
    staticNetworkMask_->setAddress(settings.netmask);
    staticGatewayAddress_->setAddress(settings.gateway);
    return 0;
}

// The record belongs to the monitor and is valid during the call, so its values go into the
// properties here and the pointer is not kept.
void NetworkNode::handleNetworkStatusChange(const NetworkHandlerThread::NetworkStatus* status)
{
    ipAddress_->setAddress(status->address);
    networkMask_->setAddress(status->netmask);
    gatewayAddress_->setAddress(status->gateway);
}

// The plain node has no property for the link; the body is empty because the interface demands the
// method.
void NetworkNode::handleInterfaceStatusChange(const NetworkHandlerThread::InterfaceStatus*) {}

Bx3ErrorCodes_t NetworkNode::applySettings(ArgumentList*, char*, unsigned int)
{
    // setNetwork() takes a pointer it may write through. It gets this local record, so what it
    // writes there does not reach the properties.
    NetworkSettings settings;
    settings.dhcp = dhcpEnabled_->getValue();
    settings.address = staticIpAddress_->getAddress();
    settings.netmask = staticNetworkMask_->getAddress();
    settings.gateway = staticGatewayAddress_->getAddress();
    // Settings that would leave the controller unreachable are refused as
    // invalid, with nothing changed; any other failure is the daemon's.
    const int result = configurator_->setNetwork(&settings);
    if (result == BX3_INVALID_VALUE) {
        return BX3_INVALID_VALUE;
    }
    return result == 0 ? BX3_OK : BX3_INTERNAL_ERROR;
}

// setFactoryDefault() returns nothing, so there is no failure to report. This method does not
// reload the static properties itself; updateProperties() is the one that does.
Bx3ErrorCodes_t NetworkNode::factoryDefault(ArgumentList*, char*, unsigned int)
{
    configurator_->setFactoryDefault();
    return BX3_OK;
}
