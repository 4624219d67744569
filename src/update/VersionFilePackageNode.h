#pragma once

#include "identity/ZarnUid.h"

#include <memory>
#include <string>

class Bx3Node;

// Fills the identity's PACKAGE hook from the package's version file, read
// once when the identity branch is built.
class VersionFilePackageNode : public ZarnUid::PackageNodeFactory
{
public:
    void createPackageNode(const std::string& descriptionPath,
                           const std::shared_ptr<Bx3Node>& uidNode) override;
};
