/*
 * Offers one object tree method that splits its argument into board names and passes them to the
 * board manager. The method object is made with the view, attached by init and detached by the
 * destructor.
 */
#include "boards/BoardManagerView.h"

#include "boards/BoardManager.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/Bx3Node.h"
#include "runtime/SplitString.h"

BoardManagerView::BoardManagerView()
    : method_(std::make_shared<ObjectMethod<BoardManagerView>>(
          "firmwareUpgradeBoards", this, &BoardManagerView::firmwareUpgradeBoards, 1))
{
    method_->setManual("[<boardName>,<boardName>,...] Upgrade the specified boards via ethernet");
}

BoardManagerView::~BoardManagerView()
{
    // The method refers to this view: it must not be called once it is gone.
    if (Bx3Node* node = method_->getParentNode()) {
        node->removeMethod(method_);
    }
}

void BoardManagerView::init(const std::shared_ptr<Bx3Node>& node)
{
    if (node) {
        node->addMethod(method_);
    }
}

Bx3ErrorCodes_t BoardManagerView::firmwareUpgradeBoards(ArgumentList* arguments, char*,
                                                        unsigned int)
{
    // A call without arguments becomes the empty text, so getElement is not asked for a missing
    // element. "IB1,OB2" is split at the comma into IB1 and OB2.
    const char* text =
        arguments != nullptr && arguments->getElementCount() > 0 ? arguments->getElement(0) : "";
    BoardManager::getInstance()->firmwareUpdateBoards(splitString(text, ","));
    return BX3_OK;
}
