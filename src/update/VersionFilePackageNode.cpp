#include "update/VersionFilePackageNode.h"

#include "update/VersionXmlParser.h"

void VersionFilePackageNode::createPackageNode(const std::string& descriptionPath,
                                               const std::shared_ptr<Bx3Node>& uidNode)
{
    // The parser and its document go right after: PACKAGE is a snapshot.
    VersionXmlParser(descriptionPath).createPackageNode(uidNode);
}
