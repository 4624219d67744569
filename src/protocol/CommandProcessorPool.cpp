/*
 * Keeps the processors in sets by protocol and maps each client to the processor bound to it. A
 * caller looks for the client's binding first, asks for a free processor when there is none, and
 * then records the pair. The binding goes when the processor is released or when the client is
 * unassigned. Lookup and assignment lock separately, so the two form one step only under the mutex
 * the caller already holds. Where both of the pool's mutexes are needed, the binding mutex is
 * taken first.
 */
#include "protocol/CommandProcessorPool.h"

#include "protocol/CommandProcessor.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

CommandProcessorPool::CommandProcessorPool(MessageCoordinatorInterface* messageCoordinator)
    : coordinator_(messageCoordinator)
{}

CommandProcessorPool::~CommandProcessorPool()
{
    // Each processor is stopped before its memory goes. The sets hold dangling pointers until they
    // are cleared below, which does no harm because they compare addresses only.
    forEachProcessor([](CommandProcessor* processor) {
        processor->stop();
        delete processor;
    });
    commandProcessors_.clear();
    clientProcessorMap_.clear();
}

// Takes no lock and walks the live sets, so a visitor must not add or remove processors.
template <typename Visit>
void CommandProcessorPool::forEachProcessor(Visit visit)
{
    for (auto& entry : commandProcessors_) {
        for (CommandProcessor* processor : entry.second) {
            visit(processor);
        }
    }
}

void CommandProcessorPool::addCommandProcessor(CommandProcessor* processor)
{
    if (processor != nullptr) {
        // The set is created with its first processor, so the presence of a key means the protocol
        // has at least one. Adding the same pointer twice keeps one entry, and the destructor
        // deletes it once.
        commandProcessors_[processor->getProtocolType()].insert(processor);
    }
}

void CommandProcessorPool::init()
{
    forEachProcessor([this](CommandProcessor* processor) {
        // Skipping those that run lets init() be called again, for instance to retry one that
        // failed to start.
        if (!processor->isRunning()) {
            // The generator gets its coordinator before the processor starts, so it is set by the
            // time that processor has work.
            NotificationGenerator::getInstance()->setMessageCoordinator(coordinator_);
            // A failed start is logged and the loop goes on, so the other processors still start.
            if (processor->start() != 0) {
                CpuLog::getLog()->log(Log::Error, "SW", 0, "Cannot start a command processor");
            }
        }
    });
}

void CommandProcessorPool::deinit()
{
    forEachProcessor([](CommandProcessor* processor) { processor->stop(); });
}

bool CommandProcessorPool::isProtocolSupported(ProtocolType type) const
{
    return commandProcessors_.count(type) != 0;
}

bool CommandProcessorPool::clientHasAssignedProcessor(ProtocolClient* client,
                                                      CommandProcessor** processor)
{
    LockGuard guard(bindingMutex_);
    auto found = clientProcessorMap_.find(client);
    if (found == clientProcessorMap_.end()) {
        // The output stays untouched here, so the caller may read it only after true.
        return false;
    }
    *processor = found->second;
    return true;
}

bool CommandProcessorPool::freeCommandProcessorAvailable(ProtocolType type,
                                                         CommandProcessor** processor)
{
    LockGuard guard(bindingMutex_);
    LockGuard processors(processorMutex_);
    auto set = commandProcessors_.find(type);
    if (set == commandProcessors_.end()) {
        return false;
    }
    unsigned int running = 0;
    for (CommandProcessor* candidate : set->second) {
        if (candidate->isRunning()) {
            ++running;
        }
    }
    unsigned int bound = 0;
    for (const auto& binding : clientProcessorMap_) {
        // The client is dereferenced, so a bound client must stay alive until its binding is
        // removed.
        if (binding.first->getProtocolType() == type) {
            ++bound;
        }
    }
    // A quick refusal when bindings use up the running processors: with two running and two bound
    // nothing is searched, with two running and one bound the search goes on.
    if (running <= bound) {
        return false;
    }
    for (CommandProcessor* candidate : set->second) {
        // A turn that is not over yet (its client's removal took the
        // binding) keeps the processor until the processor ends it.
        if (candidate->turn().open) {
            continue;
        }
        // The map is keyed by client, so finding out whether a processor is bound means looking
        // through the values.
        bool isBound = false;
        for (const auto& binding : clientProcessorMap_) {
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
    LockGuard guard(bindingMutex_);
    // An earlier binding of the same client is overwritten.
    clientProcessorMap_[client] = processor;
}

void CommandProcessorPool::releaseProcessor(CommandProcessor* processor)
{
    LockGuard guard(bindingMutex_);
    for (auto it = clientProcessorMap_.begin(); it != clientProcessorMap_.end(); ++it) {
        if (it->second == processor) {
            clientProcessorMap_.erase(it);
            // Erasing invalidates the iterator, so the loop must end here.
            return;
        }
    }
}

bool CommandProcessorPool::releaseClient(ProtocolClient* client, CommandProcessor* processor)
{
    LockGuard guard(bindingMutex_);
    auto found = clientProcessorMap_.find(client);
    // Comparing the processor keeps a late release from removing a binding the client has since
    // got to another one. The test and the erase share one lock, so the binding cannot change
    // between them.
    if (found == clientProcessorMap_.end() || found->second != processor) {
        return false;
    }
    clientProcessorMap_.erase(found);
    return true;
}

void CommandProcessorPool::unassignProcessorFromProtocolClient(ProtocolClient* client)
{
    LockGuard guard(bindingMutex_);
    LockGuard processors(processorMutex_);
    // Erased before the protocol is looked up, so the binding goes even when no processor serves
    // that protocol.
    clientProcessorMap_.erase(client);
    auto set = commandProcessors_.find(client->getProtocolType());
    if (set == commandProcessors_.end()) {
        return;
    }
    // The loop walks a copy, so its iterators do not depend on the member set during the removal
    // calls.
    const std::set<CommandProcessor*> snapshot = set->second;
    for (CommandProcessor* processor : snapshot) {
        processor->removeProtocolMessage(client);
    }
}

std::size_t CommandProcessorPool::dropQueuedRequests(ProtocolClient* client)
{
    LockGuard guard(bindingMutex_);
    LockGuard processors(processorMutex_);
    auto set = commandProcessors_.find(client->getProtocolType());
    if (set == commandProcessors_.end()) {
        return 0;
    }
    std::size_t dropped = 0;
    // Every processor of the protocol is asked, not just the bound one, since requests may be
    // queued in others too.
    for (CommandProcessor* processor : set->second) {
        dropped += processor->dropQueuedMessages(client);
    }
    return dropped;
}

void CommandProcessorPool::removeClient(ProtocolClient* client)
{
    forEachProcessor([client](CommandProcessor*) {
        NotificationGenerator::getInstance()->removeClient(client);
    });
}
