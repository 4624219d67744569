/*
 * Claims the firmware package options of the walk and shows each as a version node, leaving the
 * other options to the next handler.
 */
#include "identity/uid2/PackageNodeOptionHandler.h"

#include "identity/uid2/FirmwarePackage.h"
#include "identity/uid2/VersionInfoNode.h"

namespace Uid2 {

namespace {
constexpr unsigned int kNotPackageOption = 1;
}  // namespace

PackageNodeOptionHandler::~PackageNodeOptionHandler() = default;

ErrorCode PackageNodeOptionHandler::createNodesForOption(Uid::OptionIterator* cursor,
                                                         std::shared_ptr<Bx3Node> parent)
{
    if (cursor->getOptionId() != Options::FirmwarePackage::kOptionId) {
        return ErrorCode(kNotPackageOption);
    }
    // An option that cannot be loaded shows zero values.
    Options::FirmwarePackage package;
    // The result is dropped on purpose: returning an error here would tell the walk that the
    // option belongs to another handler.
    cursor->getOptionField(&package).ignoreErrorCheck();
    parent->addChildNode(std::make_shared<VersionInfoNode>(kNodeName, package));
    return ErrorCode::ok;
}

}  // namespace Uid2
