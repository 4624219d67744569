#pragma once

#include "identity/uid2/AddonBoardListItem.h"
#include "identity/uid2/AddonBoardNode.h"
#include "identity/uid2/NodeTreeCreator.h"
#include "objecttree/Bx3Node.h"

#include <memory>

namespace Uid2 {

// Option 1 becomes the child "ADDON" of the parent (made on the first such
// option, shared by later ones) with one node per entry in use, named and
// labelled by the board list: BoardList supplies Index and the static
// getNodeName(Index) and getName(Index).
template <class BoardList>
class AddonBoardNodeOptionHandler : public NodeTreeCreator::OptionHandler
{
public:
    static constexpr const char* kNodeName = "ADDON";

    AddonBoardNodeOptionHandler() = default;
    ~AddonBoardNodeOptionHandler() override = default;

    [[nodiscard]] ErrorCode createNodesForOption(Uid::OptionIterator* cursor,
                                                 std::shared_ptr<Bx3Node> parent) override
    {
        using Item = Options::AddonBoardListItem<BoardList>;
        if (cursor->getOptionId() != Item::kOptionId) {
            return ErrorCode(kNotMine);
        }
        // The short data counts the entries in use; the option has room for nine.
        const unsigned int count =
            cursor->getShortData() < Item::kEntryCount ? cursor->getShortData() : Item::kEntryCount;
        std::shared_ptr<Bx3Node> addon = parent->getChildNode(kNodeName);
        if (!addon) {
            addon = std::make_shared<Bx3Node>(kNodeName);
            parent->addChildNode(addon);
        }
        for (unsigned int i = 0; i < count; ++i) {
            const auto index = static_cast<typename BoardList::Index>(i);
            // An entry that cannot be loaded shows zero values.
            Item item(index);
            cursor->getOptionField(&item).ignoreErrorCheck();
            addon->addChildNode(std::make_shared<AddonBoardNode>(BoardList::getNodeName(index),
                                                                 item, BoardList::getName(index)));
        }
        return ErrorCode::ok;
    }

private:
    static constexpr unsigned int kNotMine = 1;
};

}  // namespace Uid2
