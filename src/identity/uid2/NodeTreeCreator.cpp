/*
 * Turns one record into a branch of nodes: build hangs a UID node under the parent, adds the MAC
 * address when it can be read, then offers each option to the registered handlers. Handlers are
 * asked in the order they were added and the first success ends the search, so they must be
 * registered before build is called.
 */
#include "identity/uid2/NodeTreeCreator.h"

#include "identity/uid2/MacAddress.h"
#include "identity/uid2/MacAddressNode.h"
#include "identity/uid2/UidNode.h"

#include <algorithm>

namespace Uid2 {

namespace {
constexpr unsigned int kAlreadyAdded = 1;
}  // namespace

NodeTreeCreator::NodeTreeCreator(const Uid* record, const char* productName)
    : record_(record), productName_(productName)
{}

ErrorCode NodeTreeCreator::addOptionHandler(OptionHandler* handler)
{
    if (std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) {
        return ErrorCode(kAlreadyAdded);
    }
    handlers_.push_back(handler);
    return ErrorCode::ok;
}

ErrorCode NodeTreeCreator::build(const std::shared_ptr<Bx3Node>& parent)
{
    auto uid = std::make_shared<UidNode>(record_, productName_);
    parent->addChildNode(uid);
    MacAddress address;
    if (!record_->getMacAddress(&address).hasError()) {
        uid->addChildNode(std::make_shared<MacAddressNode>(address));
    }
    // The option walk is only defined on a valid record.
    if (record_->isValid()) {
        // The test is required because optionIterator stops the process on a record that is not
        // valid.
        buildOptionNodes(uid);
    }
    return ErrorCode::ok;
}

void NodeTreeCreator::buildOptionNodes(const std::shared_ptr<Bx3Node>& uid)
{
    Uid::OptionIterator cursor = record_->optionIterator();
    // Handlers get the walk's own cursor, so one that stepped it would make this loop miss
    // options.
    for (Uid::OptionIterator* option = cursor.current(); option != nullptr;
         cursor.step(), option = cursor.current()) {
        // The first handler that takes the option builds it; no handler: skipped.
        for (OptionHandler* handler : handlers_) {
            if (!handler->createNodesForOption(option, uid).hasError()) {
                break;
            }
        }
    }
}

}  // namespace Uid2
