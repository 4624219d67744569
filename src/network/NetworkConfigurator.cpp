#include "network/NetworkConfigurator.h"

#include "app/ZarnSystemdAccess.h"
#include "network/ReachableSettings.h"
#include "runtime/CpuLog.h"
#include "runtime/FileDescriptor.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"
#include "runtime/SystemRoot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

NetworkConfigurator* NetworkConfigurator::instance_ = nullptr;

namespace {

// The whole text or -1; a short write is retried from where it stopped.
int writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return -1;
        }
        done += static_cast<size_t>(written);
    }
    return 0;
}

}  // namespace

NetworkConfigurator::NetworkConfigurator(const char* interfaceName, const char* namespacePath)
    : statusThread_(interfaceName, namespacePath),
      // The listener insists on a name; a missing option names no interface.
      listener_(this, &statusThread_, interfaceName != nullptr ? interfaceName : "", namespacePath),
      interfaceName_(interfaceName != nullptr ? interfaceName : "")
{}

bool NetworkConfigurator::init(const std::weak_ptr<Bx3Node>& parent, const char* interfaceName,
                               const char* namespacePath)
{
    Os::System::verify(instance_ == nullptr,
                       "instance == nullptr && \"Double initialized NetworkConfigurator!\"");
    instance_ = new NetworkConfigurator(interfaceName, namespacePath);
    instance_->node_ = std::make_shared<NetworkNode>("NETWORK", instance_);
    instance_->statusThread_.addChangeHandler(instance_->node_.get());
    if (const std::shared_ptr<Bx3Node> node = parent.lock()) {
        node->addChildNode(instance_->node_);
    }
    if (instance_->node_->init() != 0) {
        return false;
    }
    // A listener without a socket is logged and hears nothing; the boot
    // goes on.
    instance_->listener_.init();
    return true;
}

NetworkConfigurator* NetworkConfigurator::getInstance()
{
    Os::System::verify(instance_ != nullptr,
                       "instance != nullptr && \"NetworkConfigurator must be initialized first!\"");
    return instance_;
}

void NetworkConfigurator::destroyInstance()
{
    if (instance_ != nullptr) {
        instance_->stop();
    }
    delete instance_;
    instance_ = nullptr;
}

int NetworkConfigurator::start()
{
    statusThread_.start();
    return listener_.start();
}

int NetworkConfigurator::stop()
{
    // Both wake at once, so the stop costs one join each, not a time-out.
    listener_.requestStop();
    statusThread_.requestStop();
    listener_.stop();
    return statusThread_.stop();
}

std::shared_ptr<Bx3Node> NetworkConfigurator::getNetworkNode() const
{
    return node_;
}

IpV4Address NetworkConfigurator::getIpAddrFromText(const char* text)
{
    unsigned char octets[4] = {};
    if (text != nullptr) {
        std::sscanf(text, "%hhu.%hhu.%hhu.%hhu", &octets[0], &octets[1], &octets[2], &octets[3]);
    }
    return IpV4Address(octets[0], octets[1], octets[2], octets[3]);
}

bool NetworkConfigurator::getDhcpFromText(const char* text)
{
    return text != nullptr && std::strstr(text, "ON") != nullptr;
}

NetworkNode::NetworkSettings NetworkConfigurator::parseSettings(const char* text)
{
    char values[4][kValueLength + 1] = {};
    std::sscanf(text, "DHCP=%15s\nIPADDR=%15s\nNETMASK=%15s\nGATEWAY=%15s\n", values[0], values[1],
                values[2], values[3]);
    NetworkNode::NetworkSettings settings;
    settings.dhcp = getDhcpFromText(values[0]);
    settings.address = getIpAddrFromText(values[1]);
    settings.netmask = getIpAddrFromText(values[2]);
    settings.gateway = getIpAddrFromText(values[3]);
    return settings;
}

std::string NetworkConfigurator::formatSettings(const NetworkNode::NetworkSettings& settings)
{
    return std::string(settings.dhcp ? "DHCP=ON\n" : "DHCP=OFF\n") +
           "IPADDR=" + settings.address.getAsString() +
           "\nNETMASK=" + settings.netmask.getAsString() +
           "\nGATEWAY=" + settings.gateway.getAsString() + "\n";
}

bool NetworkConfigurator::readSettingsFile(std::string* text)
{
    const std::string path = bxr::SystemRoot::resolve(kSettingsFile);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isValid()) {
        return false;
    }
    char buffer[kMaxFileSize] = {};
    size_t length = 0;
    while (length < kMaxFileSize) {
        const ssize_t got =
            ::read(file.getRawFileDescriptor(), buffer + length, kMaxFileSize - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<size_t>(got);
    }
    text->assign(buffer, length);
    return true;
}

int NetworkConfigurator::getNetwork(NetworkNode::NetworkSettings* settings)
{
    LockGuard guard(lock_);
    std::string text;
    if (!readSettingsFile(&text)) {
        readFailure_ = std::string(kSettingsFile) + ": " + std::strerror(errno);
        return BX3_INTERNAL_ERROR;
    }
    readFailure_.clear();
    *settings = parseSettings(text.c_str());
    return 0;
}

std::string NetworkConfigurator::getReadFailure()
{
    LockGuard guard(lock_);
    return readFailure_;
}

bool NetworkConfigurator::isValidAddress(IpV4Address)
{
    return true;
}

bool NetworkConfigurator::replaceSettingsFile(const std::string& text)
{
    const std::string path = bxr::SystemRoot::resolve(kSettingsFile);
    // The file is the network service's: a missing one is not made here.
    if (::access(path.c_str(), F_OK) != 0) {
        return false;
    }
    // Written beside it and renamed over it, so that a failure half way
    // leaves the old settings whole.
    const std::string next = path + ".new";
    FileDescriptor file(
        ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!file.isValid()) {
        return false;
    }
    const bool written = writeAll(file.getRawFileDescriptor(), text) == 0 &&
                         ::fsync(file.getRawFileDescriptor()) == 0 && file.close() == 0;
    if (!written || ::rename(next.c_str(), path.c_str()) != 0) {
        ::unlink(next.c_str());
        return false;
    }
    return true;
}

int NetworkConfigurator::setNetwork(NetworkNode::NetworkSettings* settings)
{
    LockGuard guard(lock_);
    Log* log = CpuLog::getLog();
    ReachableSettings::Addresses addresses;
    // Unread, the addresses of other interfaces cannot be told from usr0's:
    // the rest of the rule still holds.
    if (!ReachableSettings::readAddresses(&addresses)) {
        log->log(Log::Warning, "IP", static_cast<unsigned int>(errno),
                 "Cannot read the interfaces' addresses");
    }
    const std::string refusal = ReachableSettings::refusal(*settings, interfaceName_, addresses);
    if (!refusal.empty()) {
        log->log(Log::Error, "IP", 0, "Network settings not applied: %s", refusal.c_str());
        return BX3_INVALID_VALUE;
    }
    // What the network runs on now, to go back to.
    std::string inForce;
    const bool haveInForce = readSettingsFile(&inForce);
    if (!replaceSettingsFile(formatSettings(*settings))) {
        log->log(Log::Error, "IP", static_cast<unsigned int>(errno), "Cannot write %s",
                 kSettingsFile);
        return BX3_INTERNAL_ERROR;
    }
    // A failed restart is logged by the systemd access.
    bool restarted = ZarnSystemdAccess::runAndWait("restart", kNetworkService);
    if (!restarted && haveInForce) {
        // The service may have taken the interface's address away: the
        // settings that worked get it back.
        log->log(Log::Error, "IP", 0,
                 "Network settings (%s) failed, going back to the ones in force",
                 ReachableSettings::describe(*settings).c_str());
        if (!replaceSettingsFile(inForce) ||
            !ZarnSystemdAccess::runAndWait("restart", kNetworkService)) {
            log->log(Log::Error, "IP", 0, "The network settings in force failed too");
        }
    }
    // The node shows what the file holds now.
    node_->updateProperties();
    return restarted ? 0 : static_cast<int>(BX3_INTERNAL_ERROR);
}

void NetworkConfigurator::setFactoryDefault()
{
    // The marker is an empty file: made directly, no program needed.
    const std::string marker = bxr::SystemRoot::resolve(kNoDbSetMarker);
    FileDescriptor file(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!file.isValid()) {
        CpuLog::getLog()->log(Log::Error, "IP", static_cast<unsigned int>(errno),
                              "Cannot create %s", kNoDbSetMarker);
    }
    // Not waited for: the target restarts this daemon.
    ZarnSystemdAccess::startInBackground(factoryDefault_, "start", kFactoryDefaultTarget);
}
