#include "network/BxrBonjourLinux.h"

#include "app/DeviceLabel.h"
#include "identity/Cpu.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"
#include "identity/uid2/Uid.h"
#include "network/BxrAvahiClient.h"
#include "network/BxrAvahiClientEntryGroup.h"
#include "network/HostName.h"
#include "network/NetworkConfigurator.h"
#include "runtime/ExternalProcess.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"

#include <syslog.h>

BxrBonjourLinux::BxrBonjourLinux()
    : labelField_{"label", ""}, log_(LogPool::getInstance()->getLog("BxrBonjourLinux", LOG_LOCAL0))
{}

BxrBonjourLinux::~BxrBonjourLinux()
{
    if (subscribed_) {
        DeviceLabel::getInstance()
            .labelChanged.removeDelegate<BxrBonjourLinux, &BxrBonjourLinux::onDeviceLabelChanged>(
                this);
        HostName::getInstance()
            .hostNameChanged.removeDelegate<BxrBonjourLinux, &BxrBonjourLinux::onHostNameChanged>(
                this);
    }
    // A group that never reached the client is still ours.
    if (group_ != nullptr && !group_->isConfigured()) {
        delete group_;
    }
}

void BxrBonjourLinux::init(const std::string& interfaceName, const Uid2::Uid* identity)
{
    client_ = std::make_unique<BxrAvahiClient>();
    // Without a poll or a client the daemon goes on unpublished.
    avahiReady_ = !client_->init().hasError();

    const std::string mac =
        Cpu::getMacAddress(interfaceName.c_str(), bxr::SystemRoot::resolve(kUserNamespace).c_str());
    Uid2::PartNumber partNumber;
    Uid2::SerialNumber serialNumber;
    if (identity != nullptr) {
        // An unreadable record leaves both as constructed: 0 and empty.
        identity->getPartNumber(&partNumber).ignoreErrorCheck();
        identity->getSerialNumber(&serialNumber).ignoreErrorCheck();
    }
    char serial[Uid2::SerialNumberInterface::kSize + 1];
    serialNumber.getAsString(serial, sizeof(serial));
    unsigned long long part = 0;
    partNumber.getRaw(&part).ignoreErrorCheck();  // a copy of a member: never fails

    const std::string suffix = serial[0] != '\0' ? serial : Cpu::getUniqueId();
    const std::string serviceName = kServicePrefix + suffix;
    HostName::getInstance().init(NetworkConfigurator::getInstance()->getNetworkNode(),
                                 kHostPrefix + suffix);

    group_ = new BxrAvahiClientEntryGroup(client_.get(), serviceName, interfaceName);
    service_ = new BxrAvahiService(kServiceType, kPort);
    labelField_.value = DeviceLabel::getInstance().getDeviceLabel();
    service_->addTextField(labelField_);
    service_->addTextField("mac", mac);
    service_->addTextField("partNumber", std::to_string(part));
    service_->addTextField("remoteIPSupport", "true");
    group_->addService(service_);
    if (avahiReady_) {
        // The poll's thread may be publishing already: one lock order, the
        // poll's lock first.
        BxrAvahiClient::PollLock poll(client_.get());
        // A refusal is logged by the client, which tries again when avahi restarts.
        client_->setHostName(HostName::getInstance().getHostName()).ignoreErrorCheck();
        client_->publishGroup(group_);
    }

    DeviceLabel::getInstance()
        .labelChanged.addDelegate<BxrBonjourLinux, &BxrBonjourLinux::onDeviceLabelChanged>(this);
    HostName::getInstance()
        .hostNameChanged.addDelegate<BxrBonjourLinux, &BxrBonjourLinux::onHostNameChanged>(this);
    subscribed_ = true;
}

void BxrBonjourLinux::onDeviceLabelChanged(const std::string& label)
{
    BxrAvahiClient::PollLock poll(client_.get());
    labelField_.value = label;
    service_->updateTextField(labelField_);
    if (avahiReady_) {
        // Not up yet: the group publishes the new text when it is. Refusals are logged.
        group_->updateGroup().ignoreErrorCheck();
    }
}

void BxrBonjourLinux::onHostNameChanged(const std::string& name)
{
    if (avahiReady_) {
        BxrAvahiClient::PollLock poll(client_.get());
        client_->setHostName(name).ignoreErrorCheck();  // a refusal is logged by the client
    }
    // An argument vector, never a shell: the name is one argument, whatever
    // it holds.
    ExternalProcess hostname;
    if (hostname.run(kHostnameProgram, "hostname", name) != 0 || hostname.waitForExit() != 0) {
        log_->log(Log::Error, "HostName", 0, "Setting hostname (/etc/hostname) failed!");
    }
}
