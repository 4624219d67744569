#pragma once

#include "identity/uid2/HardwareVersionInterface.h"
#include "identity/uid2/PartNumberInterface.h"
#include "identity/uid2/SerialNumberInterface.h"
#include "runtime/ErrorCode.h"

namespace Uid2 {

// One add-on board fitted to a board: its hardware version, part number and
// serial number.
class AddonBoardInterface
{
public:
    [[nodiscard]] virtual ErrorCode getHardwareVersion(HardwareVersionInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getPartNumber(PartNumberInterface* value) const = 0;
    [[nodiscard]] virtual ErrorCode getSerialNumber(SerialNumberInterface* value) const = 0;

protected:
    // Not deleted through this interface.
    ~AddonBoardInterface() = default;
};

}  // namespace Uid2
