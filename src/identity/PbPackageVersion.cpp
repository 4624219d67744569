/*
 * Binds the shared operations of PbVersionValue to the package version message, adding assignment
 * and a comparison that is just sameVersion().
 */
#include "identity/PbPackageVersion.h"

namespace PbUid2 {

PbPackageVersion::PbPackageVersion(Brennix::Uid2::PackageVersion* wrapped) : PbVersionValue(wrapped)
{}

PbPackageVersion::~PbPackageVersion() = default;

PbPackageVersion& PbPackageVersion::operator=(const PbPackageVersion& other)
{
    copyFrom(other);
    return *this;
}

bool PbPackageVersion::operator==(const PbPackageVersion& other) const
{
    return sameVersion(other);
}

}  // namespace PbUid2
