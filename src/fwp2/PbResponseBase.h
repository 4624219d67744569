#pragma once

#include "Fwp2Protocol.pb.h"
#include "fwp2/PbEraseStatus.h"
#include "fwp2/PbError.h"
#include "fwp2/PbFirmwareList.h"
#include "fwp2/PbMode.h"
#include "identity/PbPackageVersion.h"
#include "identity/PbUid2.h"
#include "runtime/ErrorCode.h"

#include <google/protobuf/arena.h>

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

// One reply of a board's updater: a Response envelope in an arena of the
// object's own. A failed exchange is the empty reply: no result, no member,
// every has operation false. The views and values handed out point into
// this reply and must not outlive it.
class PbResponseBase
{
public:
    // The reply datagram: a varint (read and ignored), then the envelope.
    class Decoder
    {
    public:
        virtual ~Decoder() = default;

        // Prefix and body are read from one coded stream, so a key 0 ends
        // the envelope there. The parse is partial and then judged with
        // IsInitialized: bytes that are cut, malformed or lack a required
        // field give the empty reply, silently.
        static PbResponseBase decodeMessage(const char* data, unsigned size);
    };

    // The result code of a reply that carries none.
    static constexpr unsigned kNoResult = 6;

    PbResponseBase();
    PbResponseBase(const PbResponseBase& other);
    PbResponseBase& operator=(const PbResponseBase& other);
    virtual ~PbResponseBase();

    bool hasTimestamp() const;
    bool hasResult() const;
    bool hasError() const;
    bool hasUid() const;
    bool hasMode() const;
    bool hasFirmwarelist() const;
    bool hasErasestatus() const;
    bool hasPackageversion() const;
    bool hasIpsettings() const;
    bool hasLabel() const;
    bool hasStatistics() const;
    bool hasTestpoint() const;
    bool hasCpuinfo() const;
    // Any of the thirteen.
    bool hasResponse() const;
    // The member's field number (3-13), 0 without one.
    unsigned getResponseType() const;

    // The board's result as codes 0-5 (an unknown one as 1); 6 without one.
    [[nodiscard]] ErrorCode getResult() const;
    [[nodiscard]] static ErrorCode pbResultToErrorCode(Brennix::Fwp2Protocol::Result result);

    // Each wraps the member of its kind. A reply holding another member (or
    // none) loses it for an empty member of the asked kind: test the has
    // operation first.
    PbUid2::PbUid2 getUid() const;
    PbUid2::PbPackageVersion getPackageVersion() const;
    PbMode getMode() const;
    PbEraseStatus getEraseStatus() const;
    PbFirmwareList getFirmwareList() const;
    PbError getError() const;

private:
    google::protobuf::Arena arena_;
    Brennix::Fwp2Protocol::Response* response_;
};

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol
