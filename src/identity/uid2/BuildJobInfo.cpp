/*
 * Keeps a build job's number and two names in fixed arrays inside the object. Both name setters
 * share one bounded copy, and every call answers ok, so a name that was cut is not reported.
 */
#include "identity/uid2/BuildJobInfo.h"

#include "identity/uid2/TextOutput.h"

#include <cstring>

namespace Uid2 {

namespace {
// A null name stores an empty one.
void store(char* field, unsigned int width, const char* name)
{
    // Stops at the width: a 40-character job name gives 36, and its terminator then takes the last
    // of the 37 bytes.
    const size_t length = name != nullptr ? strnlen(name, width) : 0;
    // memcpy must not be given a null pointer, even for zero bytes.
    if (length != 0) {
        std::memcpy(field, name, length);
    }
    field[length] = '\0';
}
}  // namespace

BuildJobInfo::~BuildJobInfo() = default;

ErrorCode BuildJobInfo::getJobNumber(uint32_t* value) const
{
    *value = jobNumber_;
    return ErrorCode::ok;
}

ErrorCode BuildJobInfo::setJobNumber(uint32_t value)
{
    jobNumber_ = value;
    return ErrorCode::ok;
}

ErrorCode BuildJobInfo::getJobName(char* buffer, unsigned int size) const
{
    writeText(buffer, size, jobName_);
    return ErrorCode::ok;
}

ErrorCode BuildJobInfo::setJobName(const char* name)
{
    store(jobName_, kJobNameSize, name);
    return ErrorCode::ok;
}

ErrorCode BuildJobInfo::getReferenceName(char* buffer, unsigned int size) const
{
    writeText(buffer, size, referenceName_);
    return ErrorCode::ok;
}

ErrorCode BuildJobInfo::setReferenceName(const char* name)
{
    store(referenceName_, kReferenceNameSize, name);
    return ErrorCode::ok;
}

}  // namespace Uid2
