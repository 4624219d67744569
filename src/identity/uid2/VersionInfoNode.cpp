/*
 * Turns the parts of a package into read-only properties of a node, once, in the constructor. Each
 * part follows the same path: an empty value object is made, the package fills it, and its text or
 * number goes into a property. The node keeps no reference to the package, so later changes there
 * do not show here.
 */
#include "identity/uid2/VersionInfoNode.h"

#include "identity/uid2/BuildJobInfo.h"
#include "identity/uid2/Date.h"
#include "identity/uid2/FileInfo.h"
#include "identity/uid2/IdentityProperties.h"
#include "identity/uid2/Version.h"
#include "identity/uid2/VersionControlSystemInfo.h"
#include "identity/uid2/VersionInfoInterface.h"
#include "objecttree/PropertyInteger.h"

#include <memory>
#include <string>

namespace Uid2 {

VersionInfoNode::VersionInfoNode(const char* name, const VersionInfoInterface& package)
    : Bx3Node(name)
{
    // In-memory hand-overs: a value the object refuses (a date out of its
    // range) leaves the object's zero, which is what the node then shows.
    char text[kIdentityTextLength + 1];
    // Starts as 0.0.0 rc 0, so a failed read shows "v0.0.0b0".
    Version version;
    package.getVersion(&version).ignoreErrorCheck();
    version.getAsString(text, sizeof(text));
    addIdentityText(*this, "Version", "[<version>] Version", text);

    Date date;
    package.getDate(&date).ignoreErrorCheck();
    date.getAsString(text, sizeof(text));
    addIdentityText(*this, "Updated", "[date] Date of the update", text);

    FileInfo file;
    package.getFileInfo(&file).ignoreErrorCheck();
    uint32_t length = 0;
    file.getLength(&length).ignoreErrorCheck();  // a plain member: never fails
    auto lengthProperty = std::make_shared<PropertyInteger>("Length", static_cast<int>(length));
    lengthProperty->setManual("[int] Length of the package in bytes");
    lengthProperty->setReadOnly(true);
    addProperty(lengthProperty);

    VersionControlSystemInfo vcs;
    package.getVersionControlSystemInfo(&vcs).ignoreErrorCheck();
    vcs.getAsString(text, sizeof(text));
    addIdentityText(*this, "Vcs", "[text] Version control system information", text);

    BuildJobInfo job;
    // This result is kept, unlike those of the other parts, because BuildJob needs to tell a
    // failed read from a job with an empty name and number 0.
    const bool jobRead = !package.getBuildJobInfo(&job).hasError();
    job.getReferenceName(text, sizeof(text)).ignoreErrorCheck();  // copies a member: never fails
    addIdentityText(*this, "Reference", "[text] Version control system reference", text);
    // Stays empty after a failed read; otherwise the zero values would show as " #0".
    std::string buildJob;
    if (jobRead) {
        char jobName[BuildJobInfoInterface::kJobNameSize + 1] = {};
        uint32_t number = 0;
        // Copies of members: never fail.
        job.getJobName(jobName, sizeof(jobName)).ignoreErrorCheck();
        job.getJobNumber(&number).ignoreErrorCheck();
        // A job "nightly" with number 12 gives "nightly #12". A 36-character name with a ten-digit
        // number makes 48 characters, of which the last four digits are cut.
        buildJob = std::string(jobName) + " #" + std::to_string(number);
        buildJob.resize(buildJob.size() < kBuildJobTextLength ? buildJob.size()
                                                              : kBuildJobTextLength);
    }
    addIdentityText(*this, "BuildJob", "[text] Build job information", buildJob);
}

VersionInfoNode::~VersionInfoNode() = default;

}  // namespace Uid2
