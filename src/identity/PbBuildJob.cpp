/*
 * Maps the build job interface onto a protobuf message that may be missing. Getters go through
 * read(); each change first checks message(), so a job without one stays as it is.
 */
#include "identity/PbBuildJob.h"

#include <cstring>

namespace PbUid2 {

PbBuildJob::PbBuildJob(Brennix::Uid2::BuildJob* wrapped) : PbValue(wrapped) {}

PbBuildJob::~PbBuildJob() = default;

PbBuildJob& PbBuildJob::operator=(const PbBuildJob& other)
{
    copyFrom(other);
    return *this;
}

unsigned int PbBuildJob::getJobNumber() const
{
    return read().jobnumber();
}

void PbBuildJob::setJobNumber(unsigned int number)
{
    if (message() != nullptr) {
        message()->set_jobnumber(number);
    }
}

const char* PbBuildJob::getJobName() const
{
    // Points into the string the message holds, so it may become invalid once the name changes.
    return read().jobname().c_str();
}

void PbBuildJob::setJobName(const char* name)
{
    if (name != nullptr) {
        setJobName(std::string(name));
    }
}

void PbBuildJob::setJobName(const std::string& name)
{
    if (message() != nullptr) {
        message()->set_jobname(name);
    }
}

void PbBuildJob::set(const char* name, unsigned int number)
{
    if (name != nullptr) {
        set(std::string(name), number);
    }
}

void PbBuildJob::set(const std::string& name, unsigned int number)
{
    if (message() != nullptr) {
        setJobName(name);
        setJobNumber(number);
    }
}

// Compares values only, so a job without a message equals one holding number 0 and an empty name.
// strcmp stops at the first null character in a name.
bool PbBuildJob::operator==(const PbBuildJob& other) const
{
    return getJobNumber() == other.getJobNumber() &&
           std::strcmp(getJobName(), other.getJobName()) == 0;
}

bool PbBuildJob::operator!=(const PbBuildJob& other) const
{
    return !(*this == other);
}

}  // namespace PbUid2
