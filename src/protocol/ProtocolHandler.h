#pragma once

#include "protocol/ProtocolConfigNode.h"

#include <memory>

class Bx3Node;
class Log;

// Puts the protocol server together: the PROTOCOL node under the node it is
// given, the BX3 and debug listeners, the coordinator's wake-up signals
// blocked before any thread exists, and the coordinator handed to the
// notification generator and the clients. start and stop run the
// coordinator thread and "ClientHandler".
class ProtocolHandler
{
public:
    static constexpr unsigned int kLogFacility = 128;

    // Once, on the start-up thread before any other thread is created. The
    // namespace text is kept by pointer: the caller keeps it alive.
    [[nodiscard]] static bool init(const std::weak_ptr<Bx3Node>& parent, const char* netnsPath);
    static ProtocolHandler* getInstance();
    // Deletes the singleton (the application's end, and tests that start
    // clean); the coordinator is destroyed after it.
    static void destroyInstance();

    virtual ~ProtocolHandler();
    ProtocolHandler(const ProtocolHandler&) = delete;
    ProtocolHandler& operator=(const ProtocolHandler&) = delete;

    // The coordinator first, then the listeners. -1 when a port could not
    // be opened; the other port is served all the same.
    [[nodiscard]] int start();
    // The coordinator first (its processor with it), then "ClientHandler".
    int stop();

    ProtocolConfigNode& getConfigNode() { return node_; }

private:
    ProtocolHandler(Log* log, const char* netnsPath);

    [[nodiscard]] bool initProtocols(const std::weak_ptr<Bx3Node>& parent);
    [[nodiscard]] bool initMessageCoordinator(const std::weak_ptr<Bx3Node>& parent);

    static ProtocolHandler* instance;

    ProtocolConfigNode node_;
    // The parent refers to the node; it lets go of it when the handler goes.
    std::weak_ptr<Bx3Node> parent_;
};
