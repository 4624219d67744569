/*
 * Builds the object tree for the protocol tests, answers request lines on it without threads and
 * feeds it byte streams cut into lines. A line becomes a message, which is parsed, executed and
 * turned into a reply; changes it causes reach the notifier as text and follow the reply in the
 * transcript. The root node, the SERVICE handler and the notification generator are process-wide,
 * so constructors install them and destructors undo that. Hence trees and notifiers must not
 * overlap except in strict nesting.
 */
#include "Bx3TestTree.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/NodeStructure.h"
#include "protocol/BX3CommandParser.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/NotificationRequest.h"
#include "protocol/ProtocolNotification.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Its value text cannot be written.
class UnreadableProperty : public Property
{
public:
    UnreadableProperty() : Property("Bad") {}
    Bx3ErrorCodes_t readValueFromString(const char*, unsigned int) override { return BX3_OK; }
    Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override
    {
        // The text is terminated although the call fails, so a caller that looks at the buffer
        // anyway reads empty text. With size 0 there is no room even for the NUL.
        if (size != 0) {
            buffer[0] = '\0';
        }
        return BX3_INTERNAL_ERROR;
    }
};

}  // namespace

// The node behind /T. Its methods and the Bad property are plain members handed to the base class
// by address, so the constructor adds and the destructor removes the same set; a new member needs
// an entry in both.
class Bx3TestTree::TestNode : public Bx3Node
{
public:
    TestNode()
        : Bx3Node("T"),
          echo_("echo", this, &TestNode::echo, 1),
          pair_("pair", this, &TestNode::pair, 2),
          fill_("fill", this, &TestNode::fill, 1),
          lines_("lines", this, &TestNode::lines, 0),
          fail_("fail", this, &TestNode::fail, 0)
    {
        echo_.setManual("returns its argument");
        for (Method* method : {static_cast<Method*>(&echo_), static_cast<Method*>(&pair_),
                               static_cast<Method*>(&fill_), static_cast<Method*>(&lines_),
                               static_cast<Method*>(&fail_)}) {
            addMethod(method);
        }
        addProperty(&bad_);
    }
    ~TestNode() override
    {
        // Members are destroyed before the base class destructor runs. Taking them out here keeps
        // the Bx3Node part from holding pointers to objects that are already gone.
        for (Method* method : {static_cast<Method*>(&echo_), static_cast<Method*>(&pair_),
                               static_cast<Method*>(&fill_), static_cast<Method*>(&lines_),
                               static_cast<Method*>(&fail_)}) {
            removeMethod(method);
        }
        removeProperty(&bad_);
    }

private:
    Bx3ErrorCodes_t echo(ArgumentList* arguments, char* result, unsigned int size)
    {
        std::snprintf(result, size, "%s", arguments->getElement(0));
        return BX3_OK;
    }
    Bx3ErrorCodes_t pair(ArgumentList* arguments, char* result, unsigned int size)
    {
        std::snprintf(result, size, "%s+%s", arguments->getElement(0), arguments->getElement(1));
        return BX3_OK;
    }
    Bx3ErrorCodes_t fill(ArgumentList* arguments, char* result, unsigned int size)
    {
        // Text that is no number reads as 0 and gives an empty result.
        long count = std::strtol(arguments->getElement(0), nullptr, 10);
        // A negative count or one that leaves no room for the NUL becomes the largest that fits:
        // with size 100, both "5000" and "-1" give 99 times "x" and the NUL at index 99.
        if (count < 0 || static_cast<unsigned long>(count) >= size) {
            count = static_cast<long>(size) - 1;
        }
        std::memset(result, 'x', static_cast<std::size_t>(count));
        result[count] = '\0';
        return BX3_OK;
    }
    Bx3ErrorCodes_t lines(ArgumentList*, char* result, unsigned int size)
    {
        // The line feed sits inside the result, so the reply generator has to cope with a value of
        // two lines.
        std::snprintf(result, size, "one\ntwo");
        return BX3_OK;
    }
    Bx3ErrorCodes_t fail(ArgumentList*, char*, unsigned int) { return BX3_ILLEGAL_OPERATION; }

    ObjectMethod<TestNode> echo_, pair_, fill_, lines_, fail_;
    UnreadableProperty bad_;
};

Bx3TestTree::Bx3TestTree()
    : root(std::make_shared<Bx3Node>("")),
      t(std::make_shared<TestNode>()),
      a(std::make_shared<Bx3Node>("A")),
      b(std::make_shared<Bx3Node>("B")),
      h(std::make_shared<Bx3Node>("H")),
      k(std::make_shared<Bx3Node>("K")),
      c(std::make_shared<Bx3Node>("C")),
      label(std::make_shared<PropertyText>("Label", "frame", 64)),
      ro(std::make_shared<PropertyInteger>("RO", 5)),
      num(std::make_shared<PropertyInteger>("Num", 0)),
      x(std::make_shared<PropertyInteger>("x", 1)),
      hx(std::make_shared<PropertyInteger>("hx", 2)),
      text(std::make_shared<PropertyText>("Text", "", 8191)),
      blob(std::make_shared<PropertyBinary>("Blob")),
      previousService_(Bx3ProtocolMessage::serviceCommandHandler)
{
    // The initializer list has already saved the former handler, which the destructor puts back.
    Bx3ProtocolMessage::serviceCommandHandler = &service_;
    ro->setReadOnly(true);
    ro->setManual("a constant");
    t->setManual("the test node");
    t->addProperty(ro);
    t->addProperty(text);
    t->addProperty(num);
    t->addProperty(blob);
    a->addProperty(x);
    a->addChildNode(k);
    h->setHidden(true);
    h->addProperty(hx);
    h->addChildNode(c);
    t->addChildNode(a);
    t->addChildNode(b);
    t->addChildNode(h);
    root->addProperty(label);
    root->addChildNode(t);
    m = std::make_shared<SymlinkNode>("M", t);
    root->addChildNode(m);
    // Registered last, so that the root is published with its properties, T and the mirror M
    // already in place.
    NodeStructure::getInstance()->setRootNode(root);
}

void Bx3TestTree::resetValues()
{
    // The fuzzer shares this tree and has no test to fail: plain texts,
    // integers and an empty binary always take these values.
    (void)label->setValue("frame");
    (void)num->setValue(0);
    (void)x->setValue(1);
    (void)hx->setValue(2);
    (void)text->setValue("");
    (void)blob->setValue(nullptr, 0);
    // The results are dropped because the call itself matters: asking clears the mark that the
    // setValue calls above may have left. A property added to the tree belongs in this list and in
    // the calls above.
    for (Property* property :
         {static_cast<Property*>(label.get()), static_cast<Property*>(ro.get()),
          static_cast<Property*>(num.get()), static_cast<Property*>(x.get()),
          static_cast<Property*>(hx.get()), static_cast<Property*>(text.get()),
          static_cast<Property*>(blob.get())}) {
        property->hasChanged();
    }
}

Bx3TestTree::~Bx3TestTree()
{
    // Runs while the members still hold the nodes, so NodeStructure lets go of the root before the
    // tree falls apart.
    NodeStructure::getInstance()->resetRootNode();
    Bx3ProtocolMessage::serviceCommandHandler = previousService_;
}

namespace {

// Parses, runs and answers the message's line the way the command processor
// does; the reply is left in the message.
void answer(Bx3ProtocolMessage& message, ProtocolClient* client)
{
    BX3CommandParser parser;
    Bx3ErrorCodes_t parsed = parser.parseBX3Command(&message);
    if (parsed != BX3_OK) {
        // A line that does not parse is not executed; the error goes into the message and is
        // answered below like any other outcome.
        message.setParseErrorPresent(parsed);
    } else {
        BX3CommandType type = message.getCommandType();
        // OPEN and CLOSE need a step after execute, because the subscription itself is made or
        // ended at the generator and not by the message.
        bool subscription = type == BX3CommandType::Open || type == BX3CommandType::Close;
        if (type == BX3CommandType::Open && message.commandGetActiveSubscriptions()) {
            // Nothing to list without a notification generator.
        } else if (message.execute() && subscription) {
            // As the processor does: the subscription opens or closes.
            const String path = Bx3ProtocolMessage::pathText(message.getNodePath());
            NotificationGeneratorInterface* generator = Bx3Node::getNotificationGenerator();
            if (generator != nullptr && type == BX3CommandType::Open) {
                generator->addSubscriber(client, path.data());
            } else if (generator != nullptr) {
                generator->removeSubscriber(client, path.data());
            }
            // Listed even when no generator is installed, so the reply to a successful OPEN or
            // CLOSE names the path either way.
            message.getNodeList().addChildNodeName(path.data());
        }
    }
    BX3ResponseGenerator generator;
    generator.generateResponse(&message);
}

}  // namespace

std::string runBx3Request(ProtocolClient* client, const std::string& line)
{
    Bx3ProtocolMessage message(line.c_str(), client);
    return answerBx3Message(message, client);
}

std::string answerBx3Message(Bx3ProtocolMessage& message, ProtocolClient* client)
{
    answer(message, client);
    // The returned string is a copy made from a char pointer: it stays valid after the message is
    // gone and ends at the first NUL.
    return message.getResponse().data();
}

void Bx3LineNotifier::addSubscriber(ProtocolClient*, const char* path)
{
    // A path that names no node opens nothing, as with the real notifier.
    (void)NodeStructure::getInstance()->openNode(NodePath(path));
    // Noted whatever openNode answered, and not taken out again by removeSubscriber. Two OPENs and
    // one CLOSE of /T leave two entries here; closeEverything then closes twice, and the second
    // close finds the count at 0 already.
    opened_.emplace_back(path);
}

void Bx3LineNotifier::removeSubscriber(ProtocolClient*, const char* path)
{
    (void)NodeStructure::getInstance()->closeNode(NodePath(path));
}

void Bx3LineNotifier::closeEverything()
{
    // A count never goes below 0: one more close for each open leaves every
    // count at 0, whatever the clients closed themselves.
    for (auto path = opened_.rbegin(); path != opened_.rend(); ++path) {
        (void)NodeStructure::getInstance()->closeNode(NodePath(path->c_str()));
    }
    opened_.clear();
}

std::string runBx3Input(const std::string& bytes)
{
    Bx3InputRunner runner;
    return runner.run(bytes.data(), bytes.size());
}

void Bx3InputRunner::reset()
{
    // The subscriptions must go first: with a node still open, resetValues would report its
    // changes as notifications.
    notifier_.closeEverything();
    tree_.resetValues();
    for (Bx3TestClient& client : clients_) {
        // This setting lives in the client and not in the tree, so it would otherwise carry over
        // to the next input.
        client.setShowHidden(false);
    }
    notifier_.lines.clear();
}

std::string Bx3InputRunner::run(const char* bytes, std::size_t size)
{
    // Put back as the input ends, however it ends: what an input allocates
    // is freed within the input, as on a fresh tree (the fuzzer's leak check
    // counts the allocations of each input).
    const ResetAtEnd resetAtEnd{this};
    // Cleared at the start and not in reset, so that transcript() still has the replies after run
    // has returned.
    transcript_.clear();
    std::size_t begin = 0;
    for (int turn = 0; begin < size; ++turn) {
        // Each line keeps its LF. For "GET /T\nGET /A" (13 bytes) the LF is at index 6, so end is
        // 7 and the first client gets 7 bytes; the second turn finds no LF and gives the other
        // client the remaining 6.
        const void* feed = std::memchr(bytes + begin, '\n', size - begin);
        const std::size_t end =
            feed == nullptr ? size
                            : static_cast<std::size_t>(static_cast<const char*>(feed) - bytes) + 1;
        line_.assign(bytes + begin, end - begin);
        begin = end;
        Bx3ProtocolMessage message(line_.c_str(), &clients_[turn % 2]);
        answer(message, &clients_[turn % 2]);
        const String& reply = message.getResponse();
        // Appended by size, so a NUL within a reply stays visible in the transcript.
        transcript_.append(reply.data(), reply.size());
        for (const std::string& notification : notifier_.lines) {
            transcript_ += notification;
        }
        notifier_.lines.clear();
        // The message sees the line up to its first NUL byte.
        const std::size_t seen = std::strlen(line_.c_str());
        // An LF behind a NUL does not count: "GET\0\n" has seen = 3 and ends in "T", so it must be
        // refused. Testing for 0 first keeps the index from wrapping on a line that starts with a
        // NUL.
        const bool terminated = seen != 0 && line_[seen - 1] == '\n';
        if (!terminated && std::strncmp(reply.data(), "-E ", 3) != 0) {
            return "unterminated line answered without a refusal: " +
                   std::string(reply.data()).substr(0, 200);
        }
        // The reply's text up to its first NUL byte ends in CR LF.
        const std::size_t shown = std::strlen(reply.data());
        // An empty reply passes and a single character fails. The length test has to come before
        // the comparison, which would otherwise start ahead of the text.
        if (shown != 0 && (shown < 2 || std::strncmp(reply.data() + shown - 2, "\r\n", 2) != 0)) {
            return "reply does not end in CR LF: " + std::string(reply.data()).substr(0, 200);
        }
    }
    return std::string();
}

// The generator in force is remembered before this one takes its place, so notifiers may nest if
// they are destroyed in reverse order.
Bx3LineNotifier::Bx3LineNotifier() : previous_(Bx3Node::getNotificationGenerator())
{
    Bx3Node::setNotificationGenerator(this);
}

Bx3LineNotifier::~Bx3LineNotifier()
{
    Bx3Node::setNotificationGenerator(previous_);
}

namespace {

std::string line(const NotificationRequest& request)
{
    // The wording comes from BX3ResponseGenerator, so tests compare the program's own notification
    // format and not a copy of it kept here.
    ProtocolNotification notification(Bx3ProtocolMessage::pathText(request.getNodePath()).data());
    BX3ResponseGenerator::generateNotification(&request, &notification);
    return notification.getResponse().data();
}

}  // namespace

void Bx3LineNotifier::addPropertyNotification(NotificationType type, Property* property)
{
    lines.push_back(line(NotificationRequest(type, property)));
}

void Bx3LineNotifier::addNodeCreatedNotification(Bx3Node* node)
{
    lines.push_back(line(NotificationRequest(NOTIFICATION_NEW, node)));
}

void Bx3LineNotifier::addNodeDeletedNotification(Bx3Node* node)
{
    // Turned into text at once, while the node still exists. Keeping the request for later would
    // leave a pointer to a node that may be gone when lines is read.
    lines.push_back(line(NotificationRequest(NOTIFICATION_DEL, node)));
}
