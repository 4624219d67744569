#include "boards/BoardDebugNode.h"

#include "boards/Board.h"
#include "boards/BoardManager.h"
#include "objecttree/ArgumentList.h"
#include "runtime/SplitString.h"

#include <string>

BoardDebugNode::PropertyReset::PropertyReset(Board& board) : PropertyBool("setReset"), board_(board)
{}

Bx3ErrorCodes_t BoardDebugNode::PropertyReset::getValue(bool* value)
{
    if (value == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    *value = value_.load();
    return BX3_OK;
}

Bx3ErrorCodes_t BoardDebugNode::PropertyReset::setValue(bool value)
{
    if (!board_.debug_setReset(value)) {
        return BX3_INTERNAL_ERROR;  // the line refused: the value stays what the line shows
    }
    value_.store(value);
    return BX3_OK;
}

BoardDebugNode::BoardDebugNode(Board& board) : Bx3Node("DEBUG"), board_(board)
{
    setReset_ = std::make_shared<PropertyReset>(board);
    identityEditor_ = board.getBoardManager()->getServices().createIdentityEditor(
        board.getIpV4Address(), board.getNetworkNameSpace());
    updateFirmware_ = std::make_shared<ObjectMethod<BoardDebugNode>>(
        "updateFirmware", this, &BoardDebugNode::updateFirmware, 1);
    setReset_->setManual("Set the reset signal manually to HIGH or LOW");
    (void)setReset_->setValue(true);  // a line that refuses is logged by the board
    addProperty(setReset_);
    if (identityEditor_) {
        addChildNode(identityEditor_);
    }
    updateFirmware_->setManual(kUpdateFirmwareManual);
    addMethod(updateFirmware_);
}

BoardDebugNode::~BoardDebugNode() = default;

Bx3ErrorCodes_t BoardDebugNode::updateFirmware(ArgumentList* arguments, char*, unsigned int)
{
    const char* text =
        arguments != nullptr && arguments->getElementCount() > 0 ? arguments->getElement(0) : "";
    bool force = false;
    bool forceFwu = false;
    for (const std::string& option : splitString(text, ",")) {
        force = force || option == "forceUpdate";
        forceFwu = forceFwu || option == "forceFwuUpdate";
    }
    // The state machine takes the request whether or not its guard then
    // queues a task: a package that cannot be read must be refused here, or
    // the controller hears of an update that never starts.
    if (!board_.getBoardManager()->isUpdatePackageReadableFor(&board_)) {
        return BX3_ILLEGAL_OPERATION;
    }
    return board_.event_FirmwareUpgradeEthernet(force, forceFwu) ? BX3_OK : BX3_ILLEGAL_OPERATION;
}
