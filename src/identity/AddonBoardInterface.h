/*
 * Abstract access to the data of an add-on board, with the hardware version type left to the
 * implementation. Part number, serial number and board name can be absent and have a query for it;
 * the hardware version has none.
 */
#pragma once

namespace PbUid2 {

// One add-on board fitted to a board.
template <class HwVersion>
class AddonBoardInterface
{
public:
    virtual ~AddonBoardInterface() = default;

    virtual HwVersion getHwVersion() const = 0;
    virtual void setHwVersion(const HwVersion* version) = 0;
    virtual bool hasPartNumber() const = 0;
    virtual unsigned long long getPartNumber() const = 0;
    virtual void setPartNumber(unsigned long long partNumber) = 0;
    virtual bool hasSerialNumber() const = 0;
    virtual const char* getSerialNumber() const = 0;
    virtual void setSerialNumber(const char* serialNumber) = 0;
    virtual bool hasBoardName() const = 0;
    virtual const char* getBoardName() const = 0;
    virtual void setBoardName(const char* name) = 0;
};

}  // namespace PbUid2
