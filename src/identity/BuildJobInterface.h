#pragma once

namespace PbUid2 {

// The build job that produced a firmware image or package.
class BuildJobInterface
{
public:
    virtual ~BuildJobInterface() = default;

    virtual unsigned int getJobNumber() const = 0;
    virtual void setJobNumber(unsigned int number) = 0;
    virtual const char* getJobName() const = 0;
    virtual void setJobName(const char* name) = 0;
};

}  // namespace PbUid2
