#include "network/NetworkConfigurator.h"

#include "app/ZarnSystemdAccess.h"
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
      listener_(this, &statusThread_, interfaceName != nullptr ? interfaceName : "", namespacePath)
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

int NetworkConfigurator::getNetwork(NetworkNode::NetworkSettings* settings)
{
    LockGuard guard(lock_);
    const std::string path = bxr::SystemRoot::resolve(kSettingsFile);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isValid()) {
        return BX3_INTERNAL_ERROR;
    }
    char text[kMaxFileSize + 1] = {};
    size_t length = 0;
    while (length < kMaxFileSize) {
        const ssize_t got =
            ::read(file.getRawFileDescriptor(), text + length, kMaxFileSize - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return BX3_INTERNAL_ERROR;
        }
        if (got == 0) {
            break;
        }
        length += static_cast<size_t>(got);
    }
    *settings = parseSettings(text);
    return 0;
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
    if (!replaceSettingsFile(formatSettings(*settings))) {
        log->log(Log::Error, "IP", static_cast<unsigned int>(errno), "Cannot write %s",
                 kSettingsFile);
        return BX3_INTERNAL_ERROR;
    }
    // A failed restart is logged by the systemd access.
    const bool restarted = ZarnSystemdAccess::runAndWait("restart", kNetworkService);
    // The node shows what the file holds now, whatever the restart did.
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
