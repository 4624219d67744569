#pragma once

#include "protocol/ProtocolType.h"
#include "runtime/Mutex.h"

#include <cstddef>
#include <map>
#include <set>

class CommandProcessor;
class MessageCoordinatorInterface;
class ProtocolClient;

// The command processors, grouped by protocol, and the binding of a client
// to the processor whose turn serves it. The coordinator opens a client's
// next turn only once the last one has ended, so a client is bound to one
// processor at a time and its requests keep their order. A processor is free
// when nothing is bound to it and no turn of it is open.
//
// Called with the coordinator's request-queue mutex held. Lock order: that
// mutex, bindingMutex, processorMutex, then a processor's own locks.
class CommandProcessorPool
{
public:
    explicit CommandProcessorPool(MessageCoordinatorInterface* coordinator);
    // Stops and deletes every processor.
    ~CommandProcessorPool();
    CommandProcessorPool(const CommandProcessorPool&) = delete;
    CommandProcessorPool& operator=(const CommandProcessorPool&) = delete;

    // Takes ownership. Only before the processors run: the set is read
    // without a lock afterwards.
    void addCommandProcessor(CommandProcessor* processor);
    // Starts every processor that is not running (on the coordinator's thread).
    void init();
    void deinit();

    bool isProtocolSupported(ProtocolType type) const;
    bool clientHasAssignedProcessor(ProtocolClient* client, CommandProcessor** processor);
    bool freeCommandProcessorAvailable(ProtocolType type, CommandProcessor** processor);
    void assignProcessorToProtocolClient(ProtocolClient* client, CommandProcessor* processor);
    // Removes at most one binding: the first, in client order, to the processor.
    void releaseProcessor(CommandProcessor* processor);
    // Removes the client's binding when it names the processor; true then.
    bool releaseClient(ProtocolClient* client, CommandProcessor* processor);
    // Drops the binding and the client's requests queued in every processor
    // of its protocol; waits while one of them runs.
    void unassignProcessorFromProtocolClient(ProtocolClient* client);
    // Drops the client's requests queued in every processor of its protocol;
    // one that runs goes on to its end, and the binding stays until the
    // processor ends the turn. The count dropped.
    std::size_t dropQueuedRequests(ProtocolClient* client);
    // Drops the client's subscriptions.
    void removeClient(ProtocolClient* client);

private:
    template <typename Visit>
    void forEachProcessor(Visit visit);

    Mutex bindingMutex_;
    Mutex processorMutex_;
    MessageCoordinatorInterface* coordinator_;  // not owned
    std::map<ProtocolType, std::set<CommandProcessor*>> commandProcessors_;
    std::map<ProtocolClient*, CommandProcessor*> clientProcessorMap_;
};
