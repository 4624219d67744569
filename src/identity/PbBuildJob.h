#pragma once

#include "BuildJob.pb.h"
#include "identity/BuildJobInterface.h"
#include "identity/PbValue.h"

#include <string>

namespace PbUid2 {

// A build job over a Brennix.Uid2.BuildJob message; without a message it
// reads job 0 named "" and ignores every change.
class PbBuildJob : public PbValue<BuildJobInterface, Brennix::Uid2::BuildJob>
{
public:
    PbBuildJob() = default;
    explicit PbBuildJob(Brennix::Uid2::BuildJob* wrapped);
    PbBuildJob(const PbBuildJob& other) = default;
    ~PbBuildJob() override;

    // By value: the copy is taken before the target changes.
    PbBuildJob& operator=(const PbBuildJob& other);

    unsigned int getJobNumber() const override;
    void setJobNumber(unsigned int number) override;
    const char* getJobName() const override;
    // A null name is ignored.
    void setJobName(const char* name) override;
    void setJobName(const std::string& name);
    // The name, then the number; with a null name neither.
    void set(const char* name, unsigned int number);
    void set(const std::string& name, unsigned int number);

    bool operator==(const PbBuildJob& other) const;
    bool operator!=(const PbBuildJob& other) const;
};

}  // namespace PbUid2
