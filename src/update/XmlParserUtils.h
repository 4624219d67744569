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
// element: each falls back to an empty text, 0 or an empty record.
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

private:
    static pugi::xml_node findFile(const pugi::xml_node& node, const std::string& fileName);
};
