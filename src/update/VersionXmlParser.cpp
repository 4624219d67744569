/*
 * Loads the version file into document_ in the constructor and later shows it as nodes with
 * read-only text properties. createPackageNode adds the top node and lets parseDocument walk the
 * XML; the walk calls parseFileXmlNode for a file and parseVersionXmlNode for a package version
 * record, and the static parse functions supply the texts. An absent element becomes an empty text
 * and does not stop the walk.
 */
#include "update/VersionXmlParser.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyText.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "update/PackageCheck.h"
#include "update/PartNumberXmlParser.h"
#include "update/XmlParserUtils.h"

#include <unistd.h>

#include <cctype>
#include <vector>

namespace {

std::string text(const pugi::xml_node& node, const char* name)
{
    // A missing child is a null node in pugixml whose text reads as "", so callers can chain
    // lookups without checks.
    return node.child(name).text().as_string("");
}

void addText(const std::shared_ptr<Bx3Node>& node, const char* name, const std::string& value,
             const char* manual)
{
    auto property =
        std::make_shared<PropertyText>(name, value.c_str(), VersionXmlParser::kMaxTextLength);
    property->setReadOnly(true);
    property->setManual(manual);
    node->addProperty(property);
}

}  // namespace

VersionXmlParser::VersionXmlParser(const std::string& path)
{
    // A package without a version file is nothing to tell; one whose file
    // cannot be read shows nothing of it, and says why: texts as written
    // would show a version that is none ("vx.-1.b").
    if (::access(path.c_str(), F_OK) != 0) {
        // document_ stays empty, so createPackageNode still adds its node but finds nothing to put
        // in it.
        return;
    }
    const std::string fault = PackageCheck::loadVersionFile(path, &document_);
    if (!fault.empty()) {
        // The fault text is passed through "%s" because it is not a fixed string: a percent sign
        // in it must not act as a format.
        LogPool::getInstance()
            ->getLog(PartNumberXmlParser::kLogName, SystemLog::kFacilityLocal0)
            ->log(Log::Error, kLogTag, 0, "%s", fault.c_str());
    }
}

void VersionXmlParser::createPackageNode(const std::shared_ptr<Bx3Node>& parent)
{
    auto package = std::make_shared<Bx3Node>(kNodeName);
    parent->addChildNode(package);
    parseDocument(document_.child("package"), package);
}

void VersionXmlParser::parseDocument(const pugi::xml_node& element,
                                     const std::shared_ptr<Bx3Node>& node)
{
    // One entry per open depth of the XML: next is the sibling to look at, node takes the version
    // texts and file nodes of this depth, and receiving is the node handed down to the children.
    struct Level
    {
        pugi::xml_node next;
        std::shared_ptr<Bx3Node> node;
        std::shared_ptr<Bx3Node> receiving;
    };
    std::vector<Level> levels;
    levels.push_back({element.first_child(), node, node});
    while (!levels.empty()) {
        Level& level = levels.back();
        while (level.next && level.next.type() != pugi::node_element) {
            level.next = level.next.next_sibling();
        }
        if (!level.next) {
            levels.pop_back();
            continue;
        }
        const pugi::xml_node child = level.next;
        // Moved on before the child's level is pushed, so that the walk resumes behind the child
        // once that level is popped.
        level.next = child.next_sibling();
        const std::string name = child.name();
        if (name == "packageVersion") {
            parseVersionXmlNode(child, level.node);
        } else if (name == "file") {
            // The file node hangs under level.node, so two files on one level become siblings;
            // only deeper levels write to the new receiving node.
            level.receiving = parseFileXmlNode(child, level.node);
        }
        // The reference may move with the push.
        std::shared_ptr<Bx3Node> receiving = level.receiving;
        levels.push_back({child.first_child(), receiving, receiving});
    }
}

std::shared_ptr<Bx3Node> VersionXmlParser::parseFileXmlNode(const pugi::xml_node& fileElement,
                                                            const std::shared_ptr<Bx3Node>& parent)
{
    auto file = std::make_shared<Bx3Node>(parseName(fileElement).c_str());
    parent->addChildNode(file);
    addText(file, "Description", text(fileElement, "name"),
            "[<text>] Description of the firmware.");
    // Read here because the walk, which enters the file's children later, does not act on the name
    // firmwareVersion.
    if (XmlParserUtils::isAllNodeExists(fileElement, "firmwareVersion")) {
        parseVersionXmlNode(fileElement.child("firmwareVersion"), file);
    }
    return file;
}

void VersionXmlParser::parseVersionXmlNode(const pugi::xml_node& record,
                                           const std::shared_ptr<Bx3Node>& node)
{
    // All five properties are added even when a part of the record is missing; its text is then
    // empty.
    addText(node, "Version", parseVersion(record), "[<package_version>] Package version.");
    addText(node, "Updated", parseDate(record), "[<date>] Date of the update.");
    addText(node, "Vcs", parseVersionControlSystem(record),
            "[<text>] Version control system information.");
    addText(node, "Reference", parseReferenceName(record),
            "[<text>] Version control system reference.");
    addText(node, "BuildJob", parseBuildJob(record), "[<text>] Build job information.");
}

std::string VersionXmlParser::parseName(const pugi::xml_node& fileElement)
{
    // "main-fw_2.bin" becomes "MAINFW2BIN". Names that differ only in dropped characters or in
    // case end up equal.
    std::string result;
    for (char c : text(fileElement, "name")) {
        const auto code = static_cast<unsigned char>(c);
        // Only ASCII: isalnum would take the locale's letters too.
        if (code < 0x80 && std::isalnum(code) != 0) {
            result += static_cast<char>(std::toupper(code));
        }
    }
    return result;
}

std::string VersionXmlParser::parseVersion(const pugi::xml_node& record)
{
    // Only the group is checked, not its parts: 1, 2, 3 and rc 4 give "v1.2.3b4", and a version
    // holding just major 1 gives "v1..b".
    if (!XmlParserUtils::isAllNodeExists(record, "version")) {
        return "";
    }
    const pugi::xml_node version = record.child("version");
    return "v" + text(version, "major") + "." + text(version, "minor") + "." +
           text(version, "hotfix") + "b" + text(version, "rc");
}

std::string VersionXmlParser::parseDate(const pugi::xml_node& record)
{
    if (!XmlParserUtils::isAllNodeExists(record, "date")) {
        return "";
    }
    const pugi::xml_node date = record.child("date");
    // Day first and nothing padded: a minute written as 5 shows as ":5".
    return text(date, "day") + "/" + text(date, "month") + "/" + text(date, "year") + " " +
           text(date, "hour") + ":" + text(date, "minute");
}

std::string VersionXmlParser::parseBuildJob(const pugi::xml_node& record)
{
    if (!XmlParserUtils::isAllNodeExists(record, "buildJob")) {
        return "";
    }
    const pugi::xml_node job = record.child("buildJob");
    return text(job, "jobName") + " #" + text(job, "jobNumber");
}

std::string VersionXmlParser::parseReferenceName(const pugi::xml_node& record)
{
    return text(record, "referenceName");
}

std::string VersionXmlParser::parseVersionControlSystem(const pugi::xml_node& record)
{
    const pugi::xml_node vcs = record.child("versionControlSystem");
    const std::string type = text(vcs, "type");
    // A type not listed below leaves the prefix empty, so the value stands alone. Case matters
    // here, unlike in VersionControlSystem::createFromString.
    std::string prefix;
    if (type == "GIT_HASH") {
        prefix = "GIT: ";
    } else if (type == "SVN_REVISION") {
        prefix = "SVN: ";
    } else if (type == "ARTIFACTORY") {
        prefix = "ARTIFACTORY: ";
    }
    return prefix + text(vcs, "value");
}
