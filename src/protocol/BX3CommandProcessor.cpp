/*
 * Takes one BX3 request from the current message to its reply: parsing, the login check, the offer
 * to the redundancy hook, execution and the reply text. handleCommandDefinedByProtocol drives the
 * other methods, and they read the request from currentBx3Message_, so they may run only while
 * that pointer is set. A request that had to wait comes through again and then goes straight to
 * execution. The reply is generated only in a pass that ends without waiting.
 */
#include "protocol/BX3CommandProcessor.h"

#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/CpuRedundancyHandlerInterface.h"
#include "protocol/MessageCoordinator.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RequestWait.h"

#include <cstring>

namespace {
// Second path elements a client that is not logged in may reach.
constexpr const char* kOpenElements[] = {"LOGIN", "DEVICEINFO", ""};
constexpr unsigned short kRedundancyBlockSize = 256;
}  // namespace

bool BX3CommandProcessor::loginRequired = false;

BX3CommandProcessor::BX3CommandProcessor(const char* name)
    : CommandProcessor(name), currentBx3Message_(nullptr), redundancyText_("", kRedundancyBlockSize)
{}

BX3CommandProcessor::~BX3CommandProcessor()
{
    // The thread uses the parser and the generator, which go before the base.
    stop();
}

void BX3CommandProcessor::handleCommandDefinedByProtocol()
{
    ProtocolMessage* current = getCurrentMessage();
    currentBx3Message_ = current != nullptr ? current->asBx3Message() : nullptr;
    // A message of another protocol is left as it is and gets no reply from here.
    if (currentBx3Message_ == nullptr) {
        return;
    }
    const RequestWait* waits = current->getWaits();
    if (waits != nullptr && waits->hasSteps()) {
        // A pass after a wait: parsed, filtered and offered in the first;
        // only the results are made again.
        currentBx3Message_->clearResults();
        executeCommand();
        postFilterQuery();
    } else {
        // Parsed where it arrived, as a rule (MessageCoordinator::addMessage).
        const Bx3ErrorCodes_t parsed = currentBx3Message_->isParsed()
                                           ? currentBx3Message_->getParseResult()
                                           : parser_.parseBX3Command(currentBx3Message_);
        if (parsed != BX3_OK) {
            // A parse error and a refused login check only mark the message. Execution is skipped,
            // but control still reaches generateResponse below, which turns the mark into an error
            // line.
            currentBx3Message_->setParseErrorPresent(parsed);
        } else if (!preFilterQuery()) {
            currentBx3Message_->setAccesDeniedErrorPresent();
        } else {
            const BX3CommandType type = currentBx3Message_->getCommandType();
            // Offered before execution and in the first pass only, so a request that waits and
            // executes again reaches the hook just once.
            if (getSyncCommand() && (type == BX3CommandType::Set || type == BX3CommandType::Call)) {
                offerToRedundancy();
            }
            executeCommand();
            postFilterQuery();
        }
    }
    // A pass that waits has no reply yet.
    if (!current->isWaiting()) {
        generateResponse();
    }
    currentBx3Message_ = nullptr;
}

// Requests without an owner or from a logged-in client pass unchecked. For the others SET and
// SERVICE are refused whatever their path, and the remaining commands need a second path element
// that equals an entry of kOpenElements exactly, case included.
bool BX3CommandProcessor::preFilterQuery()
{
    ProtocolClient* owner = currentBx3Message_->getOwner();
    if (owner == nullptr || owner->getLoggedIn()) {
        return true;
    }
    const BX3CommandType type = currentBx3Message_->getCommandType();
    if (type == BX3CommandType::Set || type == BX3CommandType::Service) {
        return false;
    }
    const NodePath& path = currentBx3Message_->getNodePath();
    // Must come before getElement(1): a path with a single element has nothing at that index.
    if (path.getElementCount() < 2) {
        return false;
    }
    const char* second = path.getElement(1);
    for (const char* open : kOpenElements) {
        if (std::strcmp(second, open) == 0) {
            return true;
        }
    }
    return false;
}

void BX3CommandProcessor::offerToRedundancy()
{
    CpuRedundancyHandlerInterface* hook = MessageCoordinator::redundancy;
    if (hook == nullptr) {
        return;
    }
    // The request as received: the parser only took off the line end and,
    // for a CALL, the closing parenthesis.
    redundancyText_.clear();
    redundancyText_.append(currentBx3Message_->getCommand());
    if (currentBx3Message_->getCommandType() == BX3CommandType::Call) {
        // A stored text that ends in "f(1" goes out as "f(1)" and CR LF.
        redundancyText_.append(')');
    }
    redundancyText_.append("\r\n");
    hook->sendBX3Command(redundancyText_.data());
}

void BX3CommandProcessor::executeCommand()
{
    switch (currentBx3Message_->getCommandType()) {
        case BX3CommandType::Open:
            // This form of OPEN adds no subscription. It works on the node list, from which the
            // reply to an OPEN is written.
            if (currentBx3Message_->commandGetActiveSubscriptions()) {
                NotificationGenerator::getInstance()->getClientSubscriptions(
                    currentBx3Message_->getOwner(), currentBx3Message_->getNodeList());
            } else {
                handleSubscription(true);
            }
            break;
        case BX3CommandType::Close:
            handleSubscription(false);
            break;
        case BX3CommandType::GetAll:
        case BX3CommandType::Get:
        case BX3CommandType::Set:
        case BX3CommandType::Call:
        case BX3CommandType::Man:
        case BX3CommandType::Service:
            currentBx3Message_->execute();
            break;
        default:
            break;
    }
}

void BX3CommandProcessor::handleSubscription(bool open)
{
    // The tree decides first: when execute returns false, neither the subscriptions nor the node
    // list change.
    if (!currentBx3Message_->execute()) {
        return;
    }
    const String path = currentBx3Message_->requestPathText();
    NotificationGenerator* notifications = NotificationGenerator::getInstance();
    if (open) {
        notifications->addSubscriber(currentBx3Message_->getOwner(), path.data());
    } else {
        notifications->removeSubscriber(currentBx3Message_->getOwner(), path.data());
    }
    // generateResponseSubscribe writes one line per entry of this list, so without the entry a
    // successful OPEN or CLOSE would be answered with no line for its path.
    currentBx3Message_->getNodeList().addChildNodeName(path.data());
}

void BX3CommandProcessor::generateResponse()
{
    generator_.generateResponse(currentBx3Message_);
}
