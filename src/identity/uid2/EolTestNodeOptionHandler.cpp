/*
 * Turns the option under the cursor into a child node when its id matches, by loading it into a
 * temporary EolTest that the new node formats at once.
 */
#include "identity/uid2/EolTestNodeOptionHandler.h"

#include "identity/uid2/EolTest.h"
#include "identity/uid2/EolTestNode.h"

namespace Uid2 {

namespace {
constexpr unsigned int kNotEolTestOption = 1;
}  // namespace

EolTestNodeOptionHandler::~EolTestNodeOptionHandler() = default;

ErrorCode EolTestNodeOptionHandler::createNodesForOption(Uid::OptionIterator* cursor,
                                                         std::shared_ptr<Bx3Node> parent)
{
    // Any other option is answered with 1 before the parent is touched.
    if (cursor->getOptionId() != Options::EolTest::kOptionId) {
        return ErrorCode(kNotEolTestOption);
    }
    // An option that cannot be loaded shows a zero id.
    Options::EolTest test;
    cursor->getOptionField(&test).ignoreErrorCheck();
    parent->addChildNode(std::make_shared<EolTestNode>(test));
    return ErrorCode::ok;
}

}  // namespace Uid2
