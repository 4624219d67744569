#pragma once

#include "AddonBoard.pb.h"
#include "identity/AddonBoardInterface.h"
#include "identity/PbHwVersion.h"
#include "identity/PbValue.h"

namespace PbUid2 {

// An add-on board over a Brennix.Uid2.AddonBoard message. It has no
// equality.
class PbAddonBoard : public PbValue<AddonBoardInterface<PbHwVersion>, Brennix::Uid2::AddonBoard>
{
public:
    PbAddonBoard() = default;
    // The message is never null.
    explicit PbAddonBoard(Brennix::Uid2::AddonBoard* wrapped);
    PbAddonBoard(const PbAddonBoard& other) = default;
    ~PbAddonBoard() override;

    // Full copies into this value's own (or wrapped) message.
    PbAddonBoard& operator=(const PbAddonBoard& other);
    PbAddonBoard& operator=(const PbAddonBoard* other);

    // A view of the board's hardware version, which exists from then on.
    PbHwVersion getHwVersion() const override;
    void setHwVersion(const PbHwVersion* version) override;
    bool hasPartNumber() const override;
    unsigned long long getPartNumber() const override;
    void setPartNumber(unsigned long long partNumber) override;
    bool hasSerialNumber() const override;
    const char* getSerialNumber() const override;
    // A null text is ignored (also by the other text setters).
    void setSerialNumber(const char* serialNumber) override;
    bool hasBoardName() const override;
    const char* getBoardName() const override;
    void setBoardName(const char* name) override;
};

}  // namespace PbUid2
