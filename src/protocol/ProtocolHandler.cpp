#include "protocol/ProtocolHandler.h"

#include "objecttree/Bx3Node.h"
#include "protocol/CpuRedundancyHandlerInterface.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/OsSystem.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

ProtocolHandler* ProtocolHandler::instance = nullptr;

bool ProtocolHandler::init(const std::weak_ptr<Bx3Node>& parent, const char* netnsPath)
{
    Os::System::verify(instance == nullptr, "Double initialized ProtocolHandler!");
    instance = new ProtocolHandler(LogPool::getInstance()->getLog("ProtocolConfig", kLogFacility),
                                   netnsPath);
    // Both steps run: a boot goes on without the one that failed.
    const bool protocols = instance->initProtocols(parent);
    const bool coordinator = instance->initMessageCoordinator(parent);
    return protocols && coordinator;
}

ProtocolHandler* ProtocolHandler::getInstance()
{
    Os::System::verify(instance != nullptr, "ProtocolHandler must be initialized first!");
    return instance;
}

void ProtocolHandler::destroyInstance()
{
    delete instance;
    instance = nullptr;
}

ProtocolHandler::ProtocolHandler(Log* log, const char* netnsPath) : node_(log, netnsPath) {}

ProtocolHandler::~ProtocolHandler()
{
    if (MessageCoordinator::redundancy != nullptr) {
        delete MessageCoordinator::redundancy;
        MessageCoordinator::redundancy = nullptr;
    }
    // The parent only refers to the node, which goes with the handler.
    if (std::shared_ptr<Bx3Node> parent = parent_.lock()) {
        parent->removeChild(&node_);
    }
}

int ProtocolHandler::start()
{
    // The ports open all the same; without the coordinator they answer
    // nothing, so its failure is the start's result.
    const int coordinator = MessageCoordinator::GetInstance()->start();
    const int listening = node_.startThread();
    return coordinator != 0 ? coordinator : listening;
}

int ProtocolHandler::stop()
{
    MessageCoordinator::GetInstance()->stop();
    node_.stopThread();
    return 0;
}

bool ProtocolHandler::initProtocols(const std::weak_ptr<Bx3Node>& parent)
{
    if (std::shared_ptr<Bx3Node> node = parent.lock()) {
        node->addChild(&node_);
        parent_ = parent;
    }
    return node_.init() == 0;
}

bool ProtocolHandler::initMessageCoordinator(const std::weak_ptr<Bx3Node>&)
{
    // Every thread created from here on inherits the mask, so the signals
    // stay pending for the coordinator's signal descriptors.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, MessageCoordinator::kResponseSignal);
    sigaddset(&signals, MessageCoordinator::kRequestSignal);
    const int result = pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const bool blocked = result == 0;
    if (!blocked) {
        errno = result;
        CpuLog::getLog()->log(Log::Fatal, "SW", 0, "BOOT: Error setting sigprocmask");
        std::perror("Error setting sigprocmask");
    }
    // Wired all the same: the command processor relies on the hook.
    if (MessageCoordinator::redundancy == nullptr) {
        MessageCoordinator::redundancy = new CpuRedundancyHandlerInterface();
    }
    MessageCoordinator* coordinator = MessageCoordinator::GetInstance();
    NotificationGenerator::getInstance()->setMessageCoordinator(coordinator);
    ProtocolClient::messageCoordinatorInstance = coordinator;
    return blocked;
}
