#pragma once

#include "identity/PbBuildJob.h"
#include "identity/PbDate.h"
#include "identity/PbValue.h"

#include <cstddef>

namespace PbUid2 {

// The operations a package version and a firmware version share, written
// once over either message (both carry the same fields 1 to 11).
//
// Presence tests are false without a message, getters then read the
// schema's defaults and setters do nothing. The date and the build job are
// handed out as views only when present: reading never creates them.
template <class Interface, class Message>
class PbVersionValue : public PbValue<Interface, Message>
{
public:
    // The MD5 member's size as it is stored.
    static constexpr std::size_t kMd5Size = 16;

    ~PbVersionValue() override;

    unsigned char getMajorVersion() const override;
    void setMajorVersion(unsigned char major) override;
    unsigned char getMinorVersion() const override;
    void setMinorVersion(unsigned char minor) override;
    bool hasHotfixNumber() const override;
    unsigned char getHotfixNumber() const override;
    void setHotfixNumber(unsigned char hotfix) override;
    bool hasRcNumber() const override;
    unsigned char getRcNumber() const override;
    void setRcNumber(unsigned char rc) override;
    bool hasDateOfUpdate() const override;
    // A view of the present date, or one that holds no message.
    PbDate getDateOfUpdate() const override;
    // The date becomes a full copy of the given one (absent parts absent);
    // a date that holds no message changes nothing.
    void setDateOfUpdate(const PbDate* date) override;
    bool hasSvnRevision() const override;
    unsigned int getSvnRevision() const override;
    void setSvnRevision(unsigned int revision) override;
    bool hasGitHash() const override;
    unsigned long long getGitHash() const override;
    void setGitHash(unsigned long long hash) override;
    bool hasMd5Sum() const override;
    // The stored bytes, or an empty text when another member (or none) is
    // selected. A received sum need not be 16 bytes: see getMd5SumSize.
    const unsigned char* getMd5Sum() const override;
    // Stores 16 bytes; null drops the MD5 member when it is the selected one.
    void setMd5Sum(const unsigned char* md5) override;
    std::size_t getMd5SumSize() const;
    bool hasLength() const override;
    unsigned int getLength() const override;
    void setLength(unsigned int length) override;
    bool hasBuildJob() const override;
    PbBuildJob getBuildJob() const override;
    void setBuildJob(const PbBuildJob* job) override;
    bool hasReferenceName() const override;
    const char* getReferenceName() const override;
    // Null clears the name.
    void setReferenceName(const char* name) override;

protected:
    PbVersionValue() = default;
    explicit PbVersionValue(Message* wrapped) : PbValue<Interface, Message>(wrapped) {}
    PbVersionValue(const PbVersionValue& other) = default;

    // Everything but the MD5 sum (and a firmware name) equal; absent
    // optional fields equal their defaults.
    bool sameVersion(const PbVersionValue& other) const;

    using PbValue<Interface, Message>::message;
    using PbValue<Interface, Message>::read;
};

}  // namespace PbUid2
