/*
 * Decodes one datagram, reads the parts its reply reports and checks that its message survives a
 * second encoding. Failures travel as text: walk returns the first broken rule and
 * checkFwp2Datagram hands it on. A reply without a result stops after the walk. For the others the
 * same bytes are parsed again by protobuf itself, written out with a new prefix and passed back
 * through decode, so that two replies can be compared.
 */
#include "Fwp2FuzzCheck.h"

#include "fwp2/PbResponseBase.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

namespace {

using PbFwp2Protocol::Linux::Response::PbResponseBase;

PbResponseBase decode(const std::string& bytes)
{
    return PbResponseBase::Decoder::decodeMessage(bytes.data(),
                                                  static_cast<unsigned>(bytes.size()));
}

// Reads every part the reply holds; each get is asked only after its has.
std::string walk(const PbResponseBase& reply)
{
    if (!reply.hasResult() && (reply.hasResponse() || reply.getResponseType() != 0)) {
        return "a reply without a result holds parts";
    }
    if (reply.hasResult() && !reply.hasTimestamp()) {
        return "a result without a timestamp";
    }
    // Asking first also protects the reply: getMode on one that holds another member replaces that
    // member, const or not, and the comparison of response types at the end would see the change.
    if (reply.hasMode()) {
        reply.getMode().getMode().toString<const char*>();
    }
    if (reply.hasError()) {
        reply.getError().getErrorMessage();
    }
    if (reply.hasUid()) {
        reply.getUid().getSerialNumber();
        reply.getUid().getHwVersion().toSttring();
    }
    if (reply.hasPackageversion()) {
        reply.getPackageVersion().getMajorVersion();
    }
    if (reply.hasErasestatus()) {
        reply.getEraseStatus().getFirmwareFileName();
    }
    if (reply.hasFirmwarelist()) {
        auto list = reply.getFirmwareList();
        // The index is passed as an unsigned char, so the bound of 256 keeps it from wrapping
        // round to item 0 on a longer list.
        for (unsigned i = 0; i < list.getFirmwareItemCount() && i < 256; ++i) {
            auto item = list.getFirmwareItem(static_cast<unsigned char>(i));
            item.getFileName();
            item.getFirmwareVersion().toString();
        }
        // Index 255 lies past the end of a shorter list, which must give an empty item.
        list.getFirmwareItem(255).getFileName();
    }
    return "";
}

}  // namespace

std::string checkFwp2Datagram(const std::string& bytes)
{
    const PbResponseBase reply = decode(bytes);
    std::string failure = walk(reply);
    if (!failure.empty() || !reply.hasResult()) {
        return failure;
    }
    // What was kept encodes to a datagram that decodes alike.
    Brennix::Fwp2Protocol::Response response;
    {
        google::protobuf::io::CodedInputStream input(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
        // The length is read only to step over the prefix. It does not limit the parse, which runs
        // on to the end of the body.
        std::uint32_t length;
        input.ReadVarint32(&length);
        response.ParsePartialFromCodedStream(&input);
    }
    std::string again;
    {
        // The coded stream hands its last bytes to the string when it is destroyed, so the text is
        // complete only after this block closes.
        google::protobuf::io::StringOutputStream stream(&again);
        google::protobuf::io::CodedOutputStream output(&stream);
        output.WriteVarint32(static_cast<std::uint32_t>(response.ByteSizeLong()));
        response.SerializePartialToCodedStream(&output);
    }
    const PbResponseBase second = decode(again);
    // Only the presence of a result and the kind of member are compared, not the values inside.
    if (second.hasResult() != reply.hasResult() ||
        second.getResponseType() != reply.getResponseType()) {
        return "the reply decodes differently once encoded again";
    }
    return "";
}
