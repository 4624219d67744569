#pragma once

#include "support/Protoc.h"

#include <string>

namespace uid2_test {

// protoc over the UID2 schema files.
inline Protoc protoc()
{
    return Protoc(ZARN_PROTOC, {ZARN_UID2_SCHEMA_DIR},
                  {"BuildJob.proto", "Date.proto", "HwVersion.proto", "AddonBoard.proto",
                   "FirmwareVersion.proto", "PackageVersion.proto", "Uid2.proto"});
}

// "08 02 5A" -> the three bytes.
std::string bytes(const char* hex);
// The bytes as upper-case hex pairs separated by blanks.
std::string hex(const std::string& bytes);

template <class Message>
std::string encode(const Message& message)
{
    return message.SerializePartialAsString();
}

template <class Message>
Message decode(const std::string& encoding)
{
    Message message;
    message.ParsePartialFromString(encoding);
    return message;
}

}  // namespace uid2_test
