#pragma once

#include "boards/ZarnVersion.h"
#include "identity/PbBuildJob.h"
#include "identity/PbDate.h"
#include "identity/PbFirmwareVersion.h"
#include "identity/PbHwVersion.h"
#include "identity/PbPackageVersion.h"
#include "update/VersionControlSystem.h"

#include <pugixml.hpp>

#include <string>
#include <utility>

// The element readers the package files share. None fails on a missing
// element: each falls back to an empty text, 0 or an empty record. A number
// that is there but does not read as one is a fault of the file, never a
// value: findVersionRecordFault tells it before the readers run.
class XmlParserUtils
{
public:
    // True when the node (an element or a document) has a child element of
    // every given name.
    template <class... Names>
    static bool isAllNodeExists(const pugi::xml_node& node, const Names&... names)
    {
        return (... && static_cast<bool>(node.child(names)));
    }

    // major, minor, hotfix and rc, each modulo 256; 0 when one is missing.
    static ZarnVersion parseVersion(const pugi::xml_node& version);
    // Empty unless all of year, month, day, hour and minute are there.
    static PbUid2::PbDate parseDate(const pugi::xml_node& date);
    static PbUid2::PbBuildJob parseBuildJob(const pugi::xml_node& buildJob);
    // The flag is false without type or value.
    static std::pair<VersionControlSystem, bool> parseVersionControlSystem(
        const pugi::xml_node& element);
    // A packageVersion or firmwareVersion record, into a
    // PbUid2::PbFirmwareVersion or a PbUid2::PbPackageVersion. Without a
    // "version" child the result stays empty.
    template <class VersionValue>
    static VersionValue parseFirmwareVersion(const pugi::xml_node& record);
    // The record of the first "file" element, at any depth in document
    // order, whose "name" is fileName.
    static PbUid2::PbFirmwareVersion getFirmwareVersion(const pugi::xml_node& document,
                                                        const std::string& fileName);
    // package/packageVersion.
    static PbUid2::PbPackageVersion getPackageVersion(const pugi::xml_node& document);
    // major, minor and four variant letters ("A" is 0); empty unless all six
    // are there.
    static PbUid2::PbHwVersion parseHardwareVersion(const pugi::xml_node& element);

    // "" when every number of every version record (each "packageVersion"
    // and "firmwareVersion" element, at any depth) that is there reads as a
    // number within the range of its field: version parts 0 to 255, year
    // 0 to 65535, the other date parts 0 to 255, a job number of 32 bits, a
    // version-control value of 64 bits in hexadecimal. Otherwise the
    // first fault in document order, as `major "x" is not a number from 0
    // to 255 at 412` (the element's byte offset in the file).
    static std::string findVersionRecordFault(const pugi::xml_node& document);

private:
    static pugi::xml_node findFile(const pugi::xml_node& node, const std::string& fileName);
};
