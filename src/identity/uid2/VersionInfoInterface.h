#pragma once

#include "identity/uid2/BuildJobInfoInterface.h"
#include "identity/uid2/DateInterface.h"
#include "identity/uid2/FileInfoInterface.h"
#include "identity/uid2/VersionControlSystemInfoInterface.h"
#include "identity/uid2/VersionInterface.h"
#include "runtime/ErrorCode.h"

namespace Uid2 {

// What is known of an installed firmware package, handed out part by part
// into value objects.
class VersionInfoInterface
{
public:
    virtual ~VersionInfoInterface() = default;

    [[nodiscard]] virtual ErrorCode getVersion(VersionInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getDate(DateInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getFileInfo(FileInfoInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getVersionControlSystemInfo(
        VersionControlSystemInfoInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getBuildJobInfo(BuildJobInfoInterface* value) const = 0;
};

}  // namespace Uid2
