#pragma once

// A small protocol tree, a recording client and a request runner for the
// protocol tests and the fuzz target (which is why nothing here uses gtest).

#include "objecttree/Bx3Node.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBinary.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"
#include "objecttree/SymlinkNode.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ServiceCommandHandler.h"

#include <memory>
#include <string>
#include <vector>

// /T: RO (read-only, 5), Text (up to 8191 characters), Num, Bad (its value
// cannot be read), Blob (binary); methods echo (1 argument), pair (2),
// fill (1: that many "x"), lines (0: two lines) and fail (0: answers 6);
// children A (x = 1, child K), B and the hidden H (hx, child C).
// /M mirrors /T; the root has Label of its own.
class Bx3TestTree
{
public:
    class TestNode;

    // Registers the root with NodeStructure, and a SERVICE handler of its
    // own (no ShowHidden value given yet), for its own lifetime.
    Bx3TestTree();
    ~Bx3TestTree();
    Bx3TestTree(const Bx3TestTree&) = delete;
    Bx3TestTree& operator=(const Bx3TestTree&) = delete;

    // Gives every property its first value back and forgets that it changed
    // (no notification: only while no node is open).
    void resetValues();

    std::shared_ptr<Bx3Node> root;
    std::shared_ptr<TestNode> t;
    std::shared_ptr<Bx3Node> a, b, h, k, c;
    std::shared_ptr<SymlinkNode> m;
    std::shared_ptr<PropertyText> label;
    std::shared_ptr<PropertyInteger> ro, num, x, hx;
    std::shared_ptr<PropertyText> text;
    std::shared_ptr<PropertyBinary> blob;

private:
    ServiceCommandHandler service_;
    ServiceCommandHandler* previousService_;
};

class Bx3TestClient : public ProtocolClient
{
public:
    void sendResponse() override
    {
        written += response_.data();
        response_.clear();
    }
    std::string written;
};

// Runs one request line the way the command processor does (parse, run,
// reply), without threads, and returns the reply text. A successful OPEN or
// CLOSE lists the request path; the bare OPEN lists nothing here (the
// subscriptions belong to the notification generator).
std::string runBx3Request(ProtocolClient* client, const std::string& line);
// The same for a message made elsewhere (a reused one).
std::string answerBx3Message(Bx3ProtocolMessage& message, ProtocolClient* client);

// Feeds arbitrary bytes, cut into lines after every LF, to a fresh test tree
// from two clients in turn. Returns an empty text when every reply kept the
// rules (an unterminated line gets a refusal, every reply ends in CR LF),
// else what went wrong.
std::string runBx3Input(const std::string& bytes);

// Writes every change the tree reports as the BX3 notification line.
class Bx3LineNotifier : public NotificationGeneratorInterface
{
public:
    Bx3LineNotifier();
    ~Bx3LineNotifier() override;

    void addPropertyNotification(NotificationType type, Property* property) override;
    void addNodeCreatedNotification(Bx3Node* node) override;
    void addNodeDeletedNotification(Bx3Node* node) override;
    // The nodes are opened and closed as a subscription does it (without
    // keeping one per client).
    void addSubscriber(ProtocolClient*, const char* path) override;
    void removeSubscriber(ProtocolClient*, const char* path) override;
    void removeClient(ProtocolClient*) override {}
    void removeNode(Bx3Node*) override {}

    // Closes every path opened here as often as it was opened, latest
    // first: each open count of the tree is 0 again, and the mirrors let go
    // of the sub-mirrors they kept open.
    void closeEverything();

    std::vector<std::string> lines;

private:
    NotificationGeneratorInterface* previous_;
    std::vector<std::string> opened_;
};

// runBx3Input for one input after another on one tree, as a fuzz target
// runs them: built once, the tree, its subscriptions and the two clients
// are put back after each input as they were built, so that an input
// gives the same replies whatever ran before it (a found input replays
// alone). Only one runner, or test tree, at a time: the tree is the
// process's root.
class Bx3InputRunner
{
public:
    Bx3InputRunner() = default;
    Bx3InputRunner(const Bx3InputRunner&) = delete;
    Bx3InputRunner& operator=(const Bx3InputRunner&) = delete;

    // As runBx3Input.
    std::string run(const char* bytes, std::size_t size);
    // The last input's replies, each followed by the notifications its
    // request caused.
    const std::string& transcript() const { return transcript_; }

private:
    struct ResetAtEnd
    {
        Bx3InputRunner* runner;
        ~ResetAtEnd() { runner->reset(); }
    };
    void reset();

    Bx3LineNotifier notifier_;  // installed before the nodes exist
    Bx3TestTree tree_;
    Bx3TestClient clients_[2];
    // Kept from input to input, so that only the code under test allocates.
    std::string line_;
    std::string transcript_;
};
