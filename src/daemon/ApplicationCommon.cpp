#include "daemon/ApplicationCommon.h"

#include "app/DateTimeNode.h"
#include "app/ZarnNodeStructure.h"
#include "app/ZarnStmpeLiveLed.h"
#include "app/ZarnSystemdAccess.h"
#include "daemon/CommandLineOptions.h"
#include "edid/DisplayIdDatabaseModel.h"
#include "edid/EdidDatabaseModel.h"
#include "health/ZarnHealthNode.h"
#include "identity/ZarnUid.h"
#include "network/BxrBonjourLinux.h"
#include "network/HostName.h"
#include "network/NetworkConfigurator.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/LogSettingsNode.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolHandler.h"
#include "protocol/WebSocketOriginPolicy.h"
#include "routing/CrosspointDatabaseModel.h"
#include "routing/IoNamesDatabaseModel.h"
#include "routing/IoSettingsDatabaseModel.h"
#include "runtime/ArgumentParser.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemLog.h"
#include "runtime/SystemRoot.h"
#include "runtime/TimerService.h"
#include "update/VersionFilePackageNode.h"

#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The table models of the higher layers, in the order the database
// bootstrap documents.
void registerDatabaseModels()
{
    DatabaseInitilazier::registerModel("IoNamesDatabaseModel", []() -> Database::Initializer* {
        return IoNamesDatabaseModel::getInstance();
    });
    DatabaseInitilazier::registerModel("IoSettingsDatabaseModel", []() -> Database::Initializer* {
        return IoSettingsDatabaseModel::getInstance();
    });
    DatabaseInitilazier::registerModel("EdidDatabaseModel", []() -> Database::Initializer* {
        return EdidDatabaseModel::getInstance();
    });
    DatabaseInitilazier::registerModel("DisplayIdDatabaseModel", []() -> Database::Initializer* {
        return DisplayIdDatabaseModel::getInstance();
    });
    DatabaseInitilazier::registerModel("CrosspointDatabaseModel", []() -> Database::Initializer* {
        return CrosspointDatabaseModel::getInstance();
    });
}

// The identity's PACKAGE node, from the installed package's version file.
VersionFilePackageNode packageNode;

// The names a browser may have reached the device by besides its
// addresses: the host name, and the one DNS-SD publishes it under.
class DeviceHostNames : public WebSocketOriginPolicy::DeviceNamesInterface
{
public:
    std::vector<std::string> getDeviceNames() override
    {
        const std::string name = HostName::getInstance().getHostName();
        if (name.empty()) {
            return {};
        }
        return {name, name + ".local"};
    }
};
DeviceHostNames deviceHostNames;

}  // namespace

ApplicationCommon::ApplicationCommon(ArgumentParser* parser) : parser_(parser) {}

ApplicationCommon::~ApplicationCommon()
{
    // Its thread reads the tree that goes below.
    stopHealthThread();
    deleteMdnsPublication();
    // The protocol servers go first: their PROTOCOL node hangs in the tree
    // by a plain pointer. Then the tree, before the database its persisted
    // properties use.
    if (protocolInitialised_) {
        ProtocolHandler::destroyInstance();
    }
    dateTime_.reset();
    logSettings_.reset();
    if (networkInitialised_) {
        NetworkConfigurator::destroyInstance();
    }
    if (skeletonBuilt_) {
        ZarnNodeStructure::destroyInstance();
    }
    // The bootstrap exists also when opening the database failed.
    if (setupRan_) {
        DatabaseInitilazier::destroyInstance();
        MessageCoordinator::destroy();
    }
}

const char* ApplicationCommon::option(const char* name) const
{
    return parser_ != nullptr ? parser_->getValueByName(name) : nullptr;
}

void ApplicationCommon::initMdnsPublication()
{
    const char* interfaceName = option(CommandLineOptions::kUserInterface);
    mdns_ = std::make_unique<BxrBonjourLinux>();
    mdns_->init(interfaceName != nullptr ? interfaceName : "", ZarnUid::getInstance()->getUid());
}

void ApplicationCommon::deleteMdnsPublication()
{
    mdns_.reset();
}

int ApplicationCommon::setup()
{
    // Everything is logged until LOGSETTINGS says otherwise.
    SystemLog::setMinimalLogLevel(Log::Debug);
    Log* log = CpuLog::getLog();
    setupRan_ = true;

    registerDatabaseModels();
    ZarnUid::setPackageNodeFactory(&packageNode);
    if (DatabaseInitilazier::init(option(CommandLineOptions::kDatabasePath), false).hasError()) {
        log->log(Log::Fatal, "SW", 0, "BOOT: Failed to init database, erasing database");
        eraseSettingsOnNextBoot();
        return -1;
    }

    healthNode_ = std::make_shared<ZarnHealthNode>();
    ZarnNodeStructure::init(healthNode_);
    skeletonBuilt_ = true;
    const std::shared_ptr<Bx3Node> management =
        ZarnNodeStructure::getInstance()->getManagementNode();

    networkInitialised_ = true;
    if (!NetworkConfigurator::init(management, option(CommandLineOptions::kUserInterface),
                                   option(CommandLineOptions::kUserNamespace))) {
        // Which file, and why: the boot ends here.
        log->log(Log::Fatal, "SW", 0, "BOOT: Failed to init NetworkNode: %s",
                 NetworkConfigurator::getInstance()->getReadFailure().c_str());
        return -1;
    }

    // The PROTOCOL node and the listening sockets; a failure here does not
    // stop the boot.
    if (!ProtocolHandler::init(NetworkConfigurator::getInstance()->getNetworkNode(),
                               option(CommandLineOptions::kUserNamespace))) {
        log->log(Log::Error, "SW", 0, "BOOT: Protocols not fully initialised");
    }
    protocolInitialised_ = true;
    if (WebSocketOriginPolicy* origins =
            ProtocolHandler::getInstance()->getConfigNode().getOriginPolicy()) {
        origins->setDeviceNames(&deviceHostNames);
    }

    dateTime_ = std::make_shared<DateTimeNode>(kRtcDevice);
    management->addChildNode(dateTime_);
    logSettings_ = std::make_shared<LogSettingsNode>();
    management->addChildNode(logSettings_);

    // From here on, changes, new and deleted nodes reach subscribers.
    NotificationGenerator::getInstance()->enableNotifications();

    // Last: it blinks from the timer service once that runs.
    ZarnStmpeLiveLed::getInstance();
    return 0;
}

void ApplicationCommon::eraseSettingsOnNextBoot()
{
    // The marker is made directly: no shell and no program is needed for an
    // empty file.
    const std::string marker = bxr::SystemRoot::resolve(kNoIpSetMarker);
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
    } else {
        CpuLog::getLog()->log(Log::Error, "SW", static_cast<unsigned int>(errno),
                              "Cannot create %s", kNoIpSetMarker);
    }
    // Not waited for: the target restarts this daemon.
    factoryDefault_.start("start", kFactoryDefaultTarget);
}

void ApplicationCommon::startHealthThread()
{
    if (healthNode_ && healthNode_->start() != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start the health thread");
    }
}

void ApplicationCommon::stopHealthThread()
{
    // Also when it never ran: stop answers -1 then.
    if (healthNode_) {
        healthNode_->stop();
    }
}

void ApplicationCommon::start()
{
    pthread_setname_np(pthread_self(), "main");
    if (protocolInitialised_) {
        // The daemon runs on without its protocols, as a failed set-up lets it.
        if (ProtocolHandler::getInstance()->start() != 0) {
            CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start the protocols");
        }
        NetworkConfigurator::getInstance()->start();
    }
    if (TimerService::getInstance()->start() != 0) {
        CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start the timer service");
    }
}

void ApplicationCommon::stop()
{
    TimerService::getInstance()->stop();
    if (protocolInitialised_) {
        NetworkConfigurator::getInstance()->stop();
        ProtocolHandler::getInstance()->stop();
    }
}

namespace {

// Single keys, unechoed, while a read of the console lasts; the terminal's
// settings are back as they were when it ends. Not a terminal: nothing to do.
class RawConsole
{
public:
    explicit RawConsole(int fd) : fd_(fd), terminal_(tcgetattr(fd, &previous_) == 0)
    {
        if (terminal_) {
            termios raw = previous_;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            tcsetattr(fd_, TCSANOW, &raw);
        }
    }
    ~RawConsole()
    {
        if (terminal_) {
            tcsetattr(fd_, TCSANOW, &previous_);
        }
    }
    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;

private:
    int fd_;
    termios previous_;
    bool terminal_;
};

}  // namespace

bool ApplicationCommon::_kbhit(FILE* in)
{
    const int fd = fileno(in);
    int key = EOF;
    {
        RawConsole raw(fd);
        const int flags = fcntl(fd, F_GETFL, 0);
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        key = getc(in);
        fcntl(fd, F_SETFL, flags);
    }
    if (key == EOF) {
        // "Nothing yet" leaves the stream's error flag set; the next read
        // must try again.
        clearerr(in);
        return false;
    }
    ungetc(key, in);
    return true;
}

int ApplicationCommon::_getch(FILE* in)
{
    RawConsole raw(fileno(in));
    return getc(in);
}
