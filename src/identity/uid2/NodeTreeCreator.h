#pragma once

#include "identity/uid2/Uid.h"
#include "runtime/ErrorCode.h"

#include <memory>
#include <vector>

class Bx3Node;

namespace Uid2 {

// Builds the read-only branch of a record once: node "UID" with the head,
// "MACADDRESS" below it, and the nodes the option handlers make for the
// options they understand. The values are those of the record at build time.
class NodeTreeCreator
{
public:
    // Turns options of one kind into nodes.
    class OptionHandler
    {
    public:
        virtual ~OptionHandler() = default;
        // Success: the option was this handler's and its nodes are under
        // parent. Any error: the option is not this handler's.
        [[nodiscard]] virtual ErrorCode createNodesForOption(Uid::OptionIterator* cursor,
                                                             std::shared_ptr<Bx3Node> parent) = 0;
    };

    // Neither is owned or copied: both must outlive the creator.
    NodeTreeCreator(const Uid* record, const char* productName);

    // In the order added; a handler already in the list is not added again
    // (a word holding 1). Handlers are not owned.
    [[nodiscard]] ErrorCode addOptionHandler(OptionHandler* handler);

    // Adds UID under parent; always success. Options are walked only for a
    // valid record: an invalid one gets the UID node alone.
    [[nodiscard]] ErrorCode build(const std::shared_ptr<Bx3Node>& parent);

private:
    void buildOptionNodes(const std::shared_ptr<Bx3Node>& uid);

    const Uid* record_;
    const char* productName_;
    std::vector<OptionHandler*> handlers_;
};

}  // namespace Uid2
