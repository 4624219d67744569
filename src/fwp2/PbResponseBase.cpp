/*
 * Decodes a reply datagram into a protobuf envelope and answers questions about it. The decoder
 * fills a fresh reply and empties it again when the bytes do not parse, so a caller sees either a
 * complete envelope or an empty one. The has operations only look; the member getters work on the
 * same envelope through its mutable accessors, so they can change it and belong after the matching
 * has test.
 */
#include "fwp2/PbResponseBase.h"

#include <google/protobuf/io/coded_stream.h>

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

namespace {

using Envelope = Brennix::Fwp2Protocol::Response;

}  // namespace

PbResponseBase PbResponseBase::Decoder::decodeMessage(const char* data, unsigned size)
{
    PbResponseBase reply;
    if (size == 0) {
        return reply;
    }
    // The length prefix must be taken off first, or its bytes would be read as the envelope's
    // first field key. Its value is not compared with the bytes that follow.
    google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(data),
                                                 static_cast<int>(size));
    std::uint32_t length;
    // The checking parse would print for every bad reply; the partial one
    // stays silent and leaves the judgement to IsInitialized.
    if (!input.ReadVarint32(&length) || !reply.response_->ParsePartialFromCodedStream(&input) ||
        !reply.response_->IsInitialized()) {
        // A parse that fails midway leaves the fields read so far, and Clear removes them.
        reply.response_->Clear();
    }
    return reply;
}

// arena_ is declared before response_, so it exists when the message is made in it. The arena also
// frees the message, which is why nothing deletes response_.
PbResponseBase::PbResponseBase()
    : response_(google::protobuf::Arena::CreateMessage<Envelope>(&arena_))
{}

// The delegated constructor gives the copy an arena and a message of its own before the contents
// are copied. A copied pointer would dangle once the other reply's arena is gone.
PbResponseBase::PbResponseBase(const PbResponseBase& other) : PbResponseBase()
{
    response_->CopyFrom(*other.response_);
}

PbResponseBase& PbResponseBase::operator=(const PbResponseBase& other)
{
    if (this != &other) {
        response_->CopyFrom(*other.response_);
    }
    return *this;
}

PbResponseBase::~PbResponseBase() = default;

bool PbResponseBase::hasTimestamp() const
{
    return response_->has_timestamp();
}

bool PbResponseBase::hasResult() const
{
    return response_->has_result();
}

bool PbResponseBase::hasError() const
{
    return response_->has_error();
}

bool PbResponseBase::hasUid() const
{
    return response_->has_uid();
}

bool PbResponseBase::hasMode() const
{
    return response_->has_mode();
}

bool PbResponseBase::hasFirmwarelist() const
{
    return response_->has_firmwarelist();
}

bool PbResponseBase::hasErasestatus() const
{
    return response_->has_erasestatus();
}

bool PbResponseBase::hasPackageversion() const
{
    return response_->has_packageversion();
}

bool PbResponseBase::hasIpsettings() const
{
    return response_->has_ipsettings();
}

bool PbResponseBase::hasLabel() const
{
    return response_->has_label();
}

bool PbResponseBase::hasStatistics() const
{
    return response_->has_statistics();
}

bool PbResponseBase::hasTestpoint() const
{
    return response_->has_testpoint();
}

bool PbResponseBase::hasCpuinfo() const
{
    return response_->has_cpuinfo();
}

bool PbResponseBase::hasResponse() const
{
    return hasTimestamp() || hasResult() || getResponseType() != 0;
}

unsigned PbResponseBase::getResponseType() const
{
    return static_cast<unsigned>(response_->response_case());
}

ErrorCode PbResponseBase::getResult() const
{
    return hasResult() ? pbResultToErrorCode(response_->result()) : ErrorCode(kNoResult);
}

ErrorCode PbResponseBase::pbResultToErrorCode(Brennix::Fwp2Protocol::Result result)
{
    // Without a default label a compiler can warn when the enum gains a value not listed here. At
    // run time such a value leaves the switch and becomes FAILED.
    switch (result) {
        case Brennix::Fwp2Protocol::SUCCESS:
        case Brennix::Fwp2Protocol::FAILED:
        case Brennix::Fwp2Protocol::NOT_SUPPORTED:
        case Brennix::Fwp2Protocol::NOT_AVAILABLE:
        case Brennix::Fwp2Protocol::ACCESS_DENIED:
        case Brennix::Fwp2Protocol::DECODE_FAILED:
            return ErrorCode(static_cast<unsigned>(result));
    }
    return ErrorCode(static_cast<unsigned>(Brennix::Fwp2Protocol::FAILED));
}

// Const covers the pointer, not the message behind it. Asked of a reply that holds an error, this
// getter makes the uid the set member, and hasError is false from then on.
PbUid2::PbUid2 PbResponseBase::getUid() const
{
    return PbUid2::PbUid2(response_->mutable_uid()->mutable_uid());
}

PbUid2::PbPackageVersion PbResponseBase::getPackageVersion() const
{
    return PbUid2::PbPackageVersion(response_->mutable_packageversion()->mutable_packageversion());
}

PbMode PbResponseBase::getMode() const
{
    return PbMode(response_->mutable_mode());
}

PbEraseStatus PbResponseBase::getEraseStatus() const
{
    return PbEraseStatus(response_->mutable_erasestatus());
}

PbFirmwareList PbResponseBase::getFirmwareList() const
{
    return PbFirmwareList(response_->mutable_firmwarelist());
}

PbError PbResponseBase::getError() const
{
    return PbError(response_->mutable_error());
}

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol
