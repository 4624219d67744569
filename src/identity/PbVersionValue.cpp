/*
 * Implements the fields that package and firmware versions share, once, as a template over the
 * interface and the message. Getters go through read() and so give defaults when there is no
 * message, while setters test message() and then do nothing. The date and the build job are
 * submessages: they are handed out as wrapping values and set by copying into the stored one.
 * sameVersion() combines the getters into the comparison that both derived classes build on. The
 * bodies live here and not in the header, so the instantiations at the end are what makes the two
 * combinations available elsewhere.
 */
#include "identity/PbVersionValue.h"

#include "FirmwareVersion.pb.h"
#include "PackageVersion.pb.h"
#include "identity/FirmwareVersionInterface.h"
#include "identity/PackageVersionInterface.h"

#include <cstring>

namespace PbUid2 {

template <class Interface, class Message>
PbVersionValue<Interface, Message>::~PbVersionValue() = default;

template <class Interface, class Message>
unsigned char PbVersionValue<Interface, Message>::getMajorVersion() const
{
    // Only the low 8 bits survive: a stored 300 reads as 44.
    return static_cast<unsigned char>(read().majorversion());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setMajorVersion(unsigned char major)
{
    // The pointer is null only for a value built over a null message or copied from such a value;
    // a default-constructed one has its own message in its arena.
    if (message() != nullptr) {
        message()->set_majorversion(major);
    }
}

template <class Interface, class Message>
unsigned char PbVersionValue<Interface, Message>::getMinorVersion() const
{
    return static_cast<unsigned char>(read().minorversion());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setMinorVersion(unsigned char minor)
{
    if (message() != nullptr) {
        message()->set_minorversion(minor);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasHotfixNumber() const
{
    // A hotfix number set to 0 is present, so this tells it from an absent one where the getter
    // cannot.
    return read().has_hotfixnumber();
}

template <class Interface, class Message>
unsigned char PbVersionValue<Interface, Message>::getHotfixNumber() const
{
    return static_cast<unsigned char>(read().hotfixnumber());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setHotfixNumber(unsigned char hotfix)
{
    if (message() != nullptr) {
        message()->set_hotfixnumber(hotfix);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasRcNumber() const
{
    return read().has_rcnumber();
}

template <class Interface, class Message>
unsigned char PbVersionValue<Interface, Message>::getRcNumber() const
{
    return static_cast<unsigned char>(read().rcnumber());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setRcNumber(unsigned char rc)
{
    if (message() != nullptr) {
        message()->set_rcnumber(rc);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasDateOfUpdate() const
{
    return read().has_dateofupdate();
}

template <class Interface, class Message>
PbDate PbVersionValue<Interface, Message>::getDateOfUpdate() const
{
    // This one test covers two cases: a message without a date, where mutable_dateofupdate() would
    // create one during a read, and no message at all, where the default instance reports no date
    // and the null pointer is never used.
    if (!hasDateOfUpdate()) {
        return PbDate(nullptr);
    }
    // The result works on the stored date, so changes to it show up in this version, and it must
    // not outlive the message.
    return PbDate(message()->mutable_dateofupdate());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setDateOfUpdate(const PbDate* date)
{
    // The tests come before mutable_dateofupdate(), which would otherwise leave an empty date
    // behind when there is nothing to copy.
    if (message() == nullptr || date == nullptr || !date->holdsMessage()) {
        return;
    }
    // The copy comes first: the given date may be a view of this very one.
    PbDate copy(*date);
    // The stored date is created here if it was absent; the assignment then writes through the
    // view into it.
    PbDate view(message()->mutable_dateofupdate());
    view = copy;
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasSvnRevision() const
{
    return read().has_svnrevision();
}

template <class Interface, class Message>
unsigned int PbVersionValue<Interface, Message>::getSvnRevision() const
{
    // Unlike the version numbers, the revision is not cut to 8 bits.
    return read().svnrevision();
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setSvnRevision(unsigned int revision)
{
    if (message() != nullptr) {
        message()->set_svnrevision(revision);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasGitHash() const
{
    return read().has_githash();
}

template <class Interface, class Message>
unsigned long long PbVersionValue<Interface, Message>::getGitHash() const
{
    return read().githash();
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setGitHash(unsigned long long hash)
{
    if (message() != nullptr) {
        message()->set_githash(hash);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasMd5Sum() const
{
    return read().has_artifactorymd5();
}

template <class Interface, class Message>
const unsigned char* PbVersionValue<Interface, Message>::getMd5Sum() const
{
    // The sum is binary and may contain zero bytes, so it has to be read with getMd5SumSize() and
    // not as a terminated text.
    return reinterpret_cast<const unsigned char*>(read().artifactorymd5().data());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setMd5Sum(const unsigned char* md5)
{
    if (message() == nullptr) {
        return;
    }
    if (md5 != nullptr) {
        // Exactly kMd5Size bytes are read from the pointer, whatever their values, so the caller
        // must provide at least 16.
        message()->set_artifactorymd5(reinterpret_cast<const char*>(md5), kMd5Size);
    } else if (message()->has_artifactorymd5()) {
        message()->clear_artifactorymd5();
    }
}

template <class Interface, class Message>
std::size_t PbVersionValue<Interface, Message>::getMd5SumSize() const
{
    // A sum stored by setMd5Sum() gives 16, an absent one 0; a received sum gives whatever length
    // it came with.
    return read().artifactorymd5().size();
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasLength() const
{
    return read().has_length();
}

template <class Interface, class Message>
unsigned int PbVersionValue<Interface, Message>::getLength() const
{
    return read().length();
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setLength(unsigned int length)
{
    if (message() != nullptr) {
        message()->set_length(length);
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasBuildJob() const
{
    return read().has_buildjob();
}

template <class Interface, class Message>
PbBuildJob PbVersionValue<Interface, Message>::getBuildJob() const
{
    // As with the date, an absent job must not reach mutable_buildjob(), which would add one. The
    // caller gets a job without a message and can tell by holdsMessage().
    if (!hasBuildJob()) {
        return PbBuildJob(nullptr);
    }
    return PbBuildJob(message()->mutable_buildjob());
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setBuildJob(const PbBuildJob* job)
{
    if (message() == nullptr || job == nullptr || !job->holdsMessage()) {
        return;
    }
    // The given job may itself be a view of the stored one, so its content is copied out before
    // the target is touched.
    PbBuildJob copy(*job);
    PbBuildJob view(message()->mutable_buildjob());
    view = copy;
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::hasReferenceName() const
{
    return read().has_referencename();
}

template <class Interface, class Message>
const char* PbVersionValue<Interface, Message>::getReferenceName() const
{
    // An absent name reads as the default text and not as null, so sameVersion() can pass the
    // result straight to strcmp().
    return read().referencename().c_str();
}

template <class Interface, class Message>
void PbVersionValue<Interface, Message>::setReferenceName(const char* name)
{
    if (message() == nullptr) {
        return;
    }
    if (name != nullptr) {
        message()->set_referencename(name);
    } else {
        // After clearing, hasReferenceName() is false, whereas setting "" leaves a name that is
        // present but empty.
        message()->clear_referencename();
    }
}

template <class Interface, class Message>
bool PbVersionValue<Interface, Message>::sameVersion(const PbVersionValue& other) const
{
    // Presence is not compared, and the four version numbers are compared as narrowed: a hotfix of
    // 0 equals an absent one, and a stored major of 257 equals 1. The names need strcmp() because
    // the getters return pointers, which == would compare as addresses. Absent dates and build
    // jobs take part as values without a message, and fetching them adds nothing to either side.
    return getMajorVersion() == other.getMajorVersion() &&
           getMinorVersion() == other.getMinorVersion() &&
           getHotfixNumber() == other.getHotfixNumber() && getRcNumber() == other.getRcNumber() &&
           getSvnRevision() == other.getSvnRevision() && getGitHash() == other.getGitHash() &&
           getLength() == other.getLength() &&
           std::strcmp(getReferenceName(), other.getReferenceName()) == 0 &&
           getDateOfUpdate() == other.getDateOfUpdate() && getBuildJob() == other.getBuildJob();
}

// Other source files see only the declarations, so a further interface and message pair needs its
// own instantiation here, or its members will not link.
template class PbVersionValue<PackageVersionInterface<PbBuildJob, PbDate>,
                              Brennix::Uid2::PackageVersion>;
template class PbVersionValue<FirmwareVersionInterface<PbBuildJob, PbDate>,
                              Brennix::Uid2::FirmwareVersion>;

}  // namespace PbUid2
