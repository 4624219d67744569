/*
 * Abstract access to a version record, with the build job and date types left to the
 * implementation. Major and minor number have no presence query; every other field does, so
 * callers can tell an absent value from a zero or empty one.
 */
#pragma once

namespace PbUid2 {

// The version record of a firmware package. At most one of SVN revision, git
// hash and MD5 sum is present: setting one drops the others.
template <class BuildJob, class Date>
class PackageVersionInterface
{
public:
    virtual ~PackageVersionInterface() = default;

    virtual unsigned char getMajorVersion() const = 0;
    virtual void setMajorVersion(unsigned char major) = 0;
    virtual unsigned char getMinorVersion() const = 0;
    virtual void setMinorVersion(unsigned char minor) = 0;
    virtual bool hasHotfixNumber() const = 0;
    virtual unsigned char getHotfixNumber() const = 0;
    virtual void setHotfixNumber(unsigned char hotfix) = 0;
    virtual bool hasRcNumber() const = 0;
    virtual unsigned char getRcNumber() const = 0;
    virtual void setRcNumber(unsigned char rc) = 0;
    virtual bool hasDateOfUpdate() const = 0;
    // Returned by value, while the setter takes a pointer and so can be handed null.
    virtual Date getDateOfUpdate() const = 0;
    virtual void setDateOfUpdate(const Date* date) = 0;
    virtual bool hasSvnRevision() const = 0;
    virtual unsigned int getSvnRevision() const = 0;
    virtual void setSvnRevision(unsigned int revision) = 0;
    virtual bool hasGitHash() const = 0;
    // An unsigned long long is 64 bits on common platforms, so it holds only part of a full
    // 160-bit SHA-1 commit hash.
    virtual unsigned long long getGitHash() const = 0;
    virtual void setGitHash(unsigned long long hash) = 0;
    virtual bool hasMd5Sum() const = 0;
    // A bare pointer without a length; an MD5 sum is 16 raw bytes, not a terminated text.
    virtual const unsigned char* getMd5Sum() const = 0;
    virtual void setMd5Sum(const unsigned char* md5) = 0;
    virtual bool hasLength() const = 0;
    virtual unsigned int getLength() const = 0;
    virtual void setLength(unsigned int length) = 0;
    virtual bool hasBuildJob() const = 0;
    virtual BuildJob getBuildJob() const = 0;
    virtual void setBuildJob(const BuildJob* job) = 0;
    virtual bool hasReferenceName() const = 0;
    virtual const char* getReferenceName() const = 0;
    virtual void setReferenceName(const char* name) = 0;
};

}  // namespace PbUid2
