/*
 * Runs one BX3 request against the node tree and recycles the message objects that carry requests.
 * create() hands out a kept message or a new one, parseOnArrival() fills its request fields, and
 * execute() picks a query method by command type. That method leaves its results in the message
 * (lists keyed by node path, a method result or a manual) or stores an error code with a prefix.
 * dispose() ends the cycle: it resets the fields and puts the message in the thread's own stock,
 * which trades groups with a shared list under a mutex. Result maps also keep one spare entry
 * each, so a typical single-node request can reuse its memory.
 */
#include "protocol/Bx3ProtocolMessage.h"

#include "objecttree/NodeStructure.h"
#include "objecttree/Property.h"
#include "protocol/BX3CommandParser.h"
#include "protocol/BX3Escaper.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3ProtocolParser.h"
#include "protocol/MessageBlockPool.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ServiceCommandHandler.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// SET values and CALL arguments are decoded into buffers of this size: the
// decoded text is never longer than the request that carried it.
constexpr unsigned int kValueBufferSize = Command::kMaxCommandLength + 1;
// A message whose reply buffer has grown beyond this is deleted in dispose() instead of kept; a
// capacity of exactly 16384 is still kept.
constexpr unsigned int kMaxKeptReplyBytes = 16384;

ServiceCommandHandler processServiceHandler;

// Messages given back, for the next requests. A message is created on a
// transport thread and given back on the processor's or the coordinator's:
// each thread keeps a few of its own and trades them with the shared list
// in groups, so that the lock and the list do not pass between the threads
// with every request.
struct KeptMessages
{
    // Guards the list below; a thread's own stock needs no lock, as no other thread reaches it.
    std::mutex mutex;
    std::vector<Bx3ProtocolMessage*> messages;
};

KeptMessages& keptMessages()
{
    // Never destroyed: messages may still be given back while the process ends.
    static KeptMessages* kept = [] {
        auto* made = new KeptMessages();
        // Room for the full bound is taken once. The list never grows past it, so adding messages
        // while the mutex is held does not allocate.
        made->messages.reserve(Bx3ProtocolMessage::kMaxKeptMessages);
        return made;
    }();
    return *kept;
}

// How many a thread trades at a time, and holds at most.
constexpr std::size_t kTradedMessages = 16;
// Twice the traded group, so that a full stock that gives 16 away still has 16 to take from and
// room for more. A thread that takes and gives in turn then does not need the lock each time.
constexpr std::size_t kMaxOwnMessages = 2 * kTradedMessages;

// The calling thread's own kept messages; they go back to the shared list
// when the thread ends.
class OwnMessages
{
public:
    OwnMessages() { messages_.reserve(kMaxOwnMessages); }
    // Messages that no longer fit in the shared list are deleted here, because nobody would hold a
    // pointer to them once this thread's stock is gone.
    ~OwnMessages()
    {
        KeptMessages& kept = keptMessages();
        std::lock_guard<std::mutex> guard(kept.mutex);
        for (Bx3ProtocolMessage* message : messages_) {
            if (kept.messages.size() < Bx3ProtocolMessage::kMaxKeptMessages) {
                kept.messages.push_back(message);
            } else {
                delete message;
            }
        }
    }
    // A copy would hold the same pointers, and both would give back or delete the same messages.
    OwnMessages(const OwnMessages&) = delete;
    OwnMessages& operator=(const OwnMessages&) = delete;

    // A kept message, or null when none is left anywhere.
    Bx3ProtocolMessage* take()
    {
        // The shared list is touched only when the own stock is empty. It gives up to 16 messages
        // from its end: with 5 left, count is 5 and the shared list becomes empty.
        if (messages_.empty()) {
            KeptMessages& kept = keptMessages();
            std::lock_guard<std::mutex> guard(kept.mutex);
            const std::size_t count = std::min(kTradedMessages, kept.messages.size());
            messages_.insert(messages_.end(), kept.messages.end() - static_cast<long>(count),
                             kept.messages.end());
            // Cutting the copied pointers off before the mutex is released leaves each message
            // with one holder.
            kept.messages.resize(kept.messages.size() - count);
        }
        if (messages_.empty()) {
            return nullptr;
        }
        Bx3ProtocolMessage* message = messages_.back();
        messages_.pop_back();
        return message;
    }

    // False when the message is not kept: enough are.
    bool give(Bx3ProtocolMessage* message)
    {
        if (messages_.size() < kMaxOwnMessages) {
            messages_.push_back(message);
            return true;
        }
        KeptMessages& kept = keptMessages();
        std::lock_guard<std::mutex> guard(kept.mutex);
        // Cannot wrap below zero, since both places that add to the shared list keep it within
        // kMaxKeptMessages.
        const std::size_t room = Bx3ProtocolMessage::kMaxKeptMessages - kept.messages.size();
        // With 250 messages shared, room is 6, so 6 go over and the own stock falls from 32 to 26
        // before the new one is added. With 256 shared, nothing moves, the stock stays at 32 and
        // the message is refused.
        const std::size_t count = std::min(kTradedMessages, room);
        kept.messages.insert(kept.messages.end(), messages_.end() - static_cast<long>(count),
                             messages_.end());
        messages_.resize(messages_.size() - count);
        if (messages_.size() == kMaxOwnMessages) {
            return false;
        }
        messages_.push_back(message);
        return true;
    }

private:
    std::vector<Bx3ProtocolMessage*> messages_;
};

// Built on a thread's first call and destroyed when that thread ends, which is when its messages
// go back to the shared list.
OwnMessages& ownMessages()
{
    thread_local OwnMessages own;
    return own;
}

}  // namespace

// Points to the handler above from the start. The pointer is public and can be changed, so
// execute() checks it for null.
ServiceCommandHandler* Bx3ProtocolMessage::serviceCommandHandler = &processServiceHandler;

// The values set here must match resetFields(): a field added to the class needs its reset there
// too, or a kept message carries the old value into the next request.
Bx3ProtocolMessage::Bx3ProtocolMessage(const char* text, ProtocolClient* client)
    : ProtocolMessage(text, client),
      errorCode_(BX3_OK),
      errorPrefix_(BX3_ERROR_PREFIX_NONE),
      signaturePresent_(false),
      signature_{},
      commandType_(BX3CommandType::None)
{}

Bx3ProtocolMessage::~Bx3ProtocolMessage() = default;

Bx3ProtocolMessage* Bx3ProtocolMessage::create(const char* text, ProtocolClient* client)
{
    // With keeping switched off, the stock is not even created and every request gets a new
    // message.
    Bx3ProtocolMessage* message = kKeepsMessages ? ownMessages().take() : nullptr;
    if (message == nullptr) {
        return new Bx3ProtocolMessage(text, client);
    }
    // Only the text and the client are handed over here; the fields of this class were already
    // reset in dispose().
    message->reuse(text, client);
    return message;
}

// Ends the caller's use of the message: afterwards it is either deleted or waiting for another
// request, so the pointer must not be used again.
void Bx3ProtocolMessage::dispose()
{
    // A long reply's block is not held for the short ones. The fields are
    // made as new here, on the thread that last used them, so that the
    // transport thread that takes the message next writes little more than
    // the request.
    if (kKeepsMessages && getResponse().capacity() <= kMaxKeptReplyBytes) {
        recycle();
        // Must come before give(): from then on the message belongs to the stock and may be handed
        // out again.
        resetFields();
        if (ownMessages().give(this)) {
            return;
        }
    }
    // Reached for a large reply, for a full stock and in builds that keep nothing. The message
    // must have come from new, as create() makes it.
    delete this;
}

void Bx3ProtocolMessage::parseOnArrival()
{
    // One parser per thread saves building it for each request and needs no lock.
    thread_local BX3CommandParser parser;
    (void)getCommandPath();
    // The result is only stored. A refused request is not turned into an error here; whoever
    // processes the message reads getParseResult().
    parseResult_ = parser.parseBX3Command(this);
    parsed_ = true;
}

// resetFields() starts with this call, so a result field cleared here is covered both for a second
// run and for reuse by another request.
void Bx3ProtocolMessage::clearResults()
{
    errorCode_ = BX3_OK;
    errorPrefix_ = BX3_ERROR_PREFIX_NONE;
    nodeList_.clear();
    clearLists(multipleNodeList_);
    clearLists(multiplePropList_);
    clearLists(multipleMethodList_);
    methodRetValue_.clear();
    manual_.clear();
}

void Bx3ProtocolMessage::resetFields()
{
    clearResults();
    parsed_ = false;
    parseResult_ = BX3_OK;
    signaturePresent_ = false;
    std::memset(signature_, 0, sizeof(signature_));
    commandType_ = BX3CommandType::None;
    nodePath_.clear();
    nodePathText_.clear();
    propertyName_.clear();
    propertyValue_.clear();
    methodName_.clear();
    methodArgs_.clear();
    servicePayload_.clear();
}

// Moves the first entry out of the map as the spare and frees the others: of "/A/x", "/A/y" and
// "/A/z", the entry of "/A/x" survives. A spare already held is left alone and the whole map is
// freed. The spare still has its old key and contents, which newList(), newOwnList() and
// placeSpare() replace.
template <typename List>
void Bx3ProtocolMessage::clearLists(ListsByPath<List>& lists)
{
    auto& spare = spareOf(lists);
    if (spare.empty() && !lists.empty()) {
        spare = lists.extract(lists.begin());
    }
    lists.clear();
}

void* Bx3ProtocolMessage::operator new(std::size_t size)
{
    return MessageBlockPool::getInstance().take(size);
}

// The class is final, so the size given back is the same one that operator new asked for.
void Bx3ProtocolMessage::operator delete(void* block, std::size_t size) noexcept
{
    MessageBlockPool::getInstance().give(block, size);
}

// Copies exactly kSignatureLength bytes and looks for no terminator, so the text must be at least
// that long.
void Bx3ProtocolMessage::setSignature(const char* text)
{
    std::memcpy(signature_, text, kSignatureLength);
    signaturePresent_ = true;
}

// The marker for "all properties and methods" arrives in the property name field, so
// isPropertyQuery() is true for such a request as well.
bool Bx3ProtocolMessage::isPropAndMethodQuery() const
{
    return std::strcmp(propertyName_.data(), Bx3ProtocolParser::BX3PostFix_AllProp) == 0;
}

void Bx3ProtocolMessage::setError(Bx3ErrorCodes_t code, BX3ErrorPrefixType_t prefix)
{
    errorCode_ = code;
    errorPrefix_ = prefix;
}

// Lets a query method store an error and return in one step. Success does not erase an error
// stored earlier; clearResults() does that.
bool Bx3ProtocolMessage::succeeded(Bx3ErrorCodes_t code, BX3ErrorPrefixType_t prefix)
{
    if (code == BX3_OK) {
        return true;
    }
    setError(code, prefix);
    return false;
}

// A message without an owner does not show hidden nodes.
bool Bx3ProtocolMessage::showHidden() const
{
    return getOwner() != nullptr && getOwner()->getShowHidden();
}

bool Bx3ProtocolMessage::isWildcard() const
{
    unsigned int count = nodePath_.getElementCount();
    return count != 0 && std::strcmp(nodePath_.getElement(count - 1), "*") == 0;
}

String Bx3ProtocolMessage::pathText(const NodePath& path)
{
    String text;
    appendPathText(text, path);
    return text;
}

// Appends to what out already holds. The slash goes between elements, not before the first, so the
// elements "", "A" and "B" give "/A/B".
void Bx3ProtocolMessage::appendPathText(String& out, const NodePath& path)
{
    if (path.isRootNode()) {
        out.append('/');
        return;
    }
    for (unsigned int i = 0; i < path.getElementCount(); ++i) {
        if (i != 0) {
            out.append('/');
        }
        out.append(path.getElement(i));
    }
}

namespace {

// Empties a result list for the next request; a property list keeps its room.
template <typename List>
void emptyList(List& list)
{
    list = List();
}

// Chosen over the template for property lists, as a plain function wins over an equally good
// template. It has to be declared before placeSpare() to be found there.
void emptyList(PropertyDescriptorList& list)
{
    list.clear();
}

}  // namespace

// The spare must not be empty and must already have its new key. If the map has that path already,
// the insert hands the entry back, it becomes the spare again and the existing entry is used.
// Either way the list returned is empty.
template <typename List>
List* Bx3ProtocolMessage::placeSpare(ListsByPath<List>& lists)
{
    auto& spare = spareOf(lists);
    auto placed = lists.insert(std::move(spare));
    if (!placed.inserted) {
        spare = std::move(placed.node);
    }
    List& slot = placed.position->second;
    emptyList(slot);
    return &slot;
}

// The pointer stays valid while more paths are added, because map entries do not move. It ends
// with clearLists().
template <typename List>
List* Bx3ProtocolMessage::newList(ListsByPath<List>& lists, String path)
{
    auto& spare = spareOf(lists);
    if (spare.empty()) {
        List& slot = lists[std::move(path)];
        // The path may already have a list from this run, so it is emptied here as placeSpare()
        // does.
        slot = List();
        return &slot;
    }
    // A key can be changed only while its entry is outside the map, where it cannot upset the
    // order.
    spare.key() = std::move(path);
    return placeSpare(lists);
}

template <typename List>
List* Bx3ProtocolMessage::newOwnList(ListsByPath<List>& lists)
{
    auto& spare = spareOf(lists);
    if (spare.empty()) {
        return newList(lists, nodePathText_);
    }
    // The path is written over the entry's own key text.
    spare.key() = nodePathText_;
    return placeSpare(lists);
}

// Expects a path text that ends in the asterisk; just that one character is cut off.
String Bx3ProtocolMessage::wildcardStem() const
{
    String stem = nodePathText_;
    return stem.substr(0, stem.size() - 1);
}

NodePath Bx3ProtocolMessage::generateNodePathWithoutAsterisk() const
{
    String base = wildcardStem();
    base = base.substr(0, base.size() - 1);
    // A single element left gets an empty one behind it: "/*" is asked of
    // the root.
    if (base.findFirstOf('/') < 0) {
        base.append('/');
    }
    return NodePath(base.data());
}

bool Bx3ProtocolMessage::wildcardChildPaths(bool includeHidden, std::list<String>& paths)
{
    ChildNodeNameList children;
    Bx3ErrorCodes_t code = NodeStructure::getInstance()->getChildNodes(
        generateNodePathWithoutAsterisk(), &children, includeHidden);
    if (!succeeded(code, BX3_ERROR_PREFIX_NODE)) {
        return false;
    }
    if (children.getElementCount() == 0) {
        setError(BX3_NOT_EXISTS, BX3_ERROR_PREFIX_NODE);
        return false;
    }
    String stem = wildcardStem();
    for (unsigned int i = 0; i < children.getElementCount(); ++i) {
        String path(stem);
        path.append(children.getElement(i));
        paths.push_back(path);
    }
    return true;
}

bool Bx3ProtocolMessage::execute()
{
    NodeStructure* tree = NodeStructure::getInstance();
    switch (commandType_) {
        case BX3CommandType::GetAll:
            return executeGETALLQuery();
        case BX3CommandType::Get:
            // The order of these tests matters: an empty property name asks for child nodes, then
            // the special name is checked, and what remains is the name of a single property.
            if (!isPropertyQuery()) {
                return executeGETChildNodesQuery();
            }
            if (isPropAndMethodQuery()) {
                return executeGETPropertyAndMethodQuery();
            }
            return executeGETPropertyQuery();
        case BX3CommandType::Set:
            return executeSETQuery();
        case BX3CommandType::Call:
            return executeCALLQuery();
        case BX3CommandType::Man:
            return executeMANQuery();
        case BX3CommandType::Open:
        case BX3CommandType::Close: {
            // Only whether the path names anything: the subscription itself
            // opens and closes the nodes, once per client and path.
            std::vector<std::shared_ptr<Bx3Node>> nodes;
            return succeeded(tree->findSubscribedNodes(nodePath_, nodes), BX3_ERROR_PREFIX_NODE);
        }
        case BX3CommandType::Service:
            if (serviceCommandHandler == nullptr) {
                return succeeded(BX3_INTERNAL_ERROR, BX3_ERROR_PREFIX_COMMAND);
            }
            return succeeded(serviceCommandHandler->executeServiceCommand(this),
                             BX3_ERROR_PREFIX_COMMAND);
        // A command type without a case runs nothing and counts as a success with empty results.
        default:
            return true;
    }
}

// The three lists sit in separate maps under the same path. The path goes to the tree as it
// stands, with no wildcard step here.
bool Bx3ProtocolMessage::executeGETALLQuery()
{
    Bx3ErrorCodes_t code = NodeStructure::getInstance()->getAll(
        nodePath_, newOwnList(multipleNodeList_), newOwnList(multiplePropList_),
        newOwnList(multipleMethodList_), showHidden());
    return succeeded(code, BX3_ERROR_PREFIX_NODE);
}

bool Bx3ProtocolMessage::executeGETChildNodesQuery()
{
    NodeStructure* tree = NodeStructure::getInstance();
    if (!isWildcard()) {
        return succeeded(
            tree->getChildNodes(nodePath_, newOwnList(multipleNodeList_), showHidden()),
            BX3_ERROR_PREFIX_NODE);
    }
    std::list<String> paths;
    if (!wildcardChildPaths(showHidden(), paths)) {
        return false;
    }
    // Each child gets a list of its own children under its own path. The first failure ends the
    // run; lists filled before it stay in the message beside the error.
    for (const String& path : paths) {
        Bx3ErrorCodes_t code = tree->getChildNodes(NodePath(path.data()),
                                                   newList(multipleNodeList_, path), showHidden());
        if (!succeeded(code, BX3_ERROR_PREFIX_NODE)) {
            return false;
        }
    }
    return true;
}

bool Bx3ProtocolMessage::executeGETPropertyAndMethodQuery()
{
    NodeStructure* tree = NodeStructure::getInstance();
    std::list<String> paths;
    if (!isWildcard()) {
        // A plain path becomes a list of one, so both forms share the loop below. A wildcard
        // leaves hidden children out, whatever showHidden() says.
        paths.push_back(nodePathText_);
    } else if (!wildcardChildPaths(false, paths)) {
        return false;
    }
    for (const String& path : paths) {
        Bx3ErrorCodes_t code = tree->getAllPropertiesAndMethods(NodePath(path.data()),
                                                                newList(multiplePropList_, path),
                                                                newList(multipleMethodList_, path));
        if (!succeeded(code, BX3_ERROR_PREFIX_NODE)) {
            return false;
        }
    }
    return true;
}

// A plain path can fail twice: when the tree refuses the lookup, and when the list it filled
// carries an error code of its own.
bool Bx3ProtocolMessage::executeGETPropertyQuery()
{
    NodeStructure* tree = NodeStructure::getInstance();
    if (!isWildcard()) {
        PropertyDescriptorList* list = newOwnList(multiplePropList_);
        if (!succeeded(tree->getProperty(nodePath_, propertyName_.data(), list),
                       BX3_ERROR_PREFIX_PROPERTY)) {
            return false;
        }
        // The property exists but could not write its value.
        return succeeded(list->getErrorCode(), BX3_ERROR_PREFIX_PROPERTY);
    }
    std::list<String> paths;
    if (!wildcardChildPaths(false, paths)) {
        return false;
    }
    for (const String& path : paths) {
        Bx3ErrorCodes_t code = tree->getProperty(NodePath(path.data()), propertyName_.data(),
                                                 newList(multiplePropList_, path));
        if (!succeeded(code, BX3_ERROR_PREFIX_PROPERTY)) {
            return false;
        }
    }
    return true;
}

bool Bx3ProtocolMessage::executeSETQuery()
{
    // The tree writes the stored value's text back over the buffer.
    char value[kValueBufferSize] = {};
    // Measured before decoding, so an over-long value is refused and not cut. Equal to the buffer
    // size is already too long, as the terminator needs a byte.
    if (BX3Escaper::unescapedLength(propertyValue_.data()) >= sizeof(value)) {
        return succeeded(BX3_COMMAND_TOO_LONG, BX3_ERROR_PREFIX_PROPERTY);
    }
    BX3Escaper::unescapeString(propertyValue_.data(), value, sizeof(value));
    Bx3ErrorCodes_t code = NodeStructure::getInstance()->setPropertyValue(
        nodePath_, propertyName_.data(), value, sizeof(value));
    if (!succeeded(code, BX3_ERROR_PREFIX_PROPERTY)) {
        return false;
    }
    // Keeps the text bounded for the string functions below, whatever the tree wrote into the
    // buffer.
    value[sizeof(value) - 1] = '\0';
    // Acknowledged as a GET shows it: a text property's reply drops the bytes
    // a GET drops (non-ASCII, control characters), so the client is never
    // told of a value it cannot read back. The property keeps every byte.
    std::shared_ptr<Property> property =
        NodeStructure::getInstance()->getProperty(nodePath_, propertyName_.data());
    if (property && property->filterForbiddenCharacters()) {
        BX3ResponseGenerator::filterForbiddenCharactersInPlace(value);
    }
    // The reply is built from the buffer, which now holds the stored value and not the text the
    // client sent.
    newOwnList(multiplePropList_)->addProperty(propertyName_.data(), value, false, false);
    return true;
}

bool Bx3ProtocolMessage::executeCALLQuery()
{
    char arguments[kValueBufferSize] = {};
    if (BX3Escaper::unescapedLength(methodArgs_.data()) >= sizeof(arguments)) {
        return succeeded(BX3_COMMAND_TOO_LONG, BX3_ERROR_PREFIX_METHOD);
    }
    BX3Escaper::unescapeString(methodArgs_.data(), arguments, sizeof(arguments));
    // Filled with zeros, so a method that writes nothing returns an empty text.
    char result[kValueBufferSize] = {};
    Bx3ErrorCodes_t code = NodeStructure::getInstance()->callMethod(
        nodePath_, methodName_.data(), arguments, result, sizeof(result));
    if (!succeeded(code, BX3_ERROR_PREFIX_METHOD)) {
        return false;
    }
    result[sizeof(result) - 1] = '\0';
    methodRetValue_.setValue(result);
    return true;
}

// A property name is looked at first, then a method name; with neither, the manual of the node
// itself is read. The error prefix follows the same choice.
bool Bx3ProtocolMessage::executeMANQuery()
{
    NodeStructure* tree = NodeStructure::getInstance();
    if (isPropertyQuery()) {
        return succeeded(tree->getManual(MANUAL_PROPERTY, nodePath_, propertyName_.data(), manual_),
                         BX3_ERROR_PREFIX_PROPERTY);
    }
    if (isMethodQuery()) {
        return succeeded(tree->getManual(MANUAL_METHOD, nodePath_, methodName_.data(), manual_),
                         BX3_ERROR_PREFIX_METHOD);
    }
    return succeeded(tree->getManual(MANUAL_NODE, nodePath_, "", manual_), BX3_ERROR_PREFIX_NODE);
}
