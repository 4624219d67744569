#include "protocol/CommandProcessorPool.h"

#include "protocol/CommandProcessor.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "runtime/LockGuard.h"

CommandProcessorPool::CommandProcessorPool(MessageCoordinatorInterface* messageCoordinator)
    : coordinator(messageCoordinator)
{}

CommandProcessorPool::~CommandProcessorPool()
{
    forEachProcessor([](CommandProcessor* processor) {
        processor->stop();
        delete processor;
    });
    commandProcessors.clear();
    clientProcessorMap.clear();
}

template <typename Visit>
void CommandProcessorPool::forEachProcessor(Visit visit)
{
    for (auto& entry : commandProcessors) {
        for (CommandProcessor* processor : entry.second) {
            visit(processor);
        }
    }
}

void CommandProcessorPool::addCommandProcessor(CommandProcessor* processor)
{
    if (processor != nullptr) {
        commandProcessors[processor->getProtocolType()].insert(processor);
    }
}

void CommandProcessorPool::init()
{
    forEachProcessor([this](CommandProcessor* processor) {
        if (!processor->isRunning()) {
            NotificationGenerator::getInstance()->setMessageCoordinator(coordinator);
            processor->start();
        }
    });
}

void CommandProcessorPool::deinit()
{
    forEachProcessor([](CommandProcessor* processor) { processor->stop(); });
}

bool CommandProcessorPool::isProtocolSupported(ProtocolType type) const
{
    return commandProcessors.count(type) != 0;
}

bool CommandProcessorPool::clientHasAssignedProcessor(ProtocolClient* client,
                                                      CommandProcessor** processor)
{
    LockGuard guard(bindingMutex);
    auto found = clientProcessorMap.find(client);
    if (found == clientProcessorMap.end()) {
        return false;
    }
    *processor = found->second;
    return true;
}

bool CommandProcessorPool::freeCommandProcessorAvailable(ProtocolType type,
                                                         CommandProcessor** processor)
{
    LockGuard guard(bindingMutex);
    LockGuard processors(processorMutex);
    auto set = commandProcessors.find(type);
    if (set == commandProcessors.end()) {
        return false;
    }
    unsigned int running = 0;
    for (CommandProcessor* candidate : set->second) {
        if (candidate->isRunning()) {
            ++running;
        }
    }
    unsigned int bound = 0;
    for (const auto& binding : clientProcessorMap) {
        if (binding.first->getProtocolType() == type) {
            ++bound;
        }
    }
    if (running <= bound) {
        return false;
    }
    for (CommandProcessor* candidate : set->second) {
        bool isBound = false;
        for (const auto& binding : clientProcessorMap) {
            if (binding.second == candidate) {
                isBound = true;
                break;
            }
        }
        if (!isBound) {
            *processor = candidate;
            return true;
        }
    }
    return false;
}

void CommandProcessorPool::assignProcessorToProtocolClient(ProtocolClient* client,
                                                           CommandProcessor* processor)
{
    LockGuard guard(bindingMutex);
    clientProcessorMap[client] = processor;
}

void CommandProcessorPool::releaseProcessor(CommandProcessor* processor)
{
    LockGuard guard(bindingMutex);
    for (auto it = clientProcessorMap.begin(); it != clientProcessorMap.end(); ++it) {
        if (it->second == processor) {
            clientProcessorMap.erase(it);
            return;
        }
    }
}

void CommandProcessorPool::unassignProcessorFromProtocolClient(ProtocolClient* client)
{
    LockGuard guard(bindingMutex);
    LockGuard processors(processorMutex);
    clientProcessorMap.erase(client);
    auto set = commandProcessors.find(client->getProtocolType());
    if (set == commandProcessors.end()) {
        return;
    }
    const std::set<CommandProcessor*> snapshot = set->second;
    for (CommandProcessor* processor : snapshot) {
        processor->removeProtocolMessage(client);
    }
}

void CommandProcessorPool::dropQueuedRequests(ProtocolClient* client)
{
    LockGuard guard(bindingMutex);
    LockGuard processors(processorMutex);
    auto set = commandProcessors.find(client->getProtocolType());
    if (set == commandProcessors.end()) {
        return;
    }
    for (CommandProcessor* processor : set->second) {
        processor->dropQueuedMessages(client);
    }
}

void CommandProcessorPool::removeClient(ProtocolClient* client)
{
    forEachProcessor([client](CommandProcessor*) {
        NotificationGenerator::getInstance()->removeClient(client);
    });
}
