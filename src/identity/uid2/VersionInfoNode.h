#pragma once

#include "objecttree/Bx3Node.h"

namespace Uid2 {

class VersionInfoInterface;

// A firmware package under a name of the caller's: Version, Updated,
// Length, Vcs, Reference and BuildJob, all read-only and read once here. A
// part that cannot be read shows its value's zero form; BuildJob is empty
// then.
class VersionInfoNode : public Bx3Node
{
public:
    // The job name's 36 characters, " #" and the job number, cut to this.
    static constexpr unsigned int kBuildJobTextLength = 44;

    VersionInfoNode(const char* name, const VersionInfoInterface& package);
    ~VersionInfoNode() override;
};

}  // namespace Uid2
