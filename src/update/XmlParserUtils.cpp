/*
 * Checks the version records of an XML document and converts its elements into typed version
 * values. findVersionRecordFault describes the first bad number as text, while the converters
 * report nothing: where a required element is missing they return a default value. A caller that
 * wants bad numbers told has to run the check itself. getFirmwareVersion and getPackageVersion
 * locate a record and pass it to parseFirmwareVersion, which builds the result from the smaller
 * parse functions.
 */
#include "update/XmlParserUtils.h"

#include <cctype>

namespace {

constexpr unsigned int kVersionPartMask = 0xFF;

unsigned char low8(const pugi::xml_node& node, const char* name)
{
    // A missing element reads 0, and only the low byte of a number is kept.
    return static_cast<unsigned char>(node.child(name).text().as_uint(0) & kVersionPartMask);
}

// A variant letter counted from "A"; an empty text reads 0.
unsigned char variant(const pugi::xml_node& node, const char* name)
{
    const char* text = node.child(name).text().as_string("");
    if (text[0] == '\0') {
        return 0;
    }
    // Only the first character counts, in either case: "C" and "c" both give 2, and "A" gives 0
    // just as an empty text does.
    const int letter = std::toupper(static_cast<unsigned char>(text[0]));
    return static_cast<unsigned char>(letter - 'A');
}

// A decimal number, blanks around it allowed, of at most `max`.
bool isNumberUpTo(const char* text, unsigned long long max)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (blank(*text)) {
        ++text;
    }
    unsigned long long value = 0;
    const char* digits = text;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const auto digit = static_cast<unsigned long long>(*text - '0');
        // Tested before multiplying, so value cannot overflow. With max 255, "256" fails at its 6,
        // as 25 is above (255 - 6) / 10 = 24; "255" passes, as 25 is not above (255 - 5) / 10 =
        // 25.
        if (value > (max - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    // No digit was read: an empty text, blanks alone or a leading sign ends here.
    if (text == digits) {
        return false;
    }
    while (blank(*text)) {
        ++text;
    }
    return *text == '\0';
}

struct NumberField
{
    const char* group;
    const char* name;
    // Must be 9 or more: isNumberUpTo subtracts a digit from it, and with a smaller bound the
    // unsigned difference could wrap.
    unsigned long long max;
};

// The numbers of a version record, by the child that holds them.
const NumberField kRecordNumbers[] = {
    {"version", "major", 0xFF},  {"version", "minor", 0xFF},
    {"version", "hotfix", 0xFF}, {"version", "rc", 0xFF},
    {"date", "year", 0xFFFF},    {"date", "month", 0xFF},
    {"date", "day", 0xFF},       {"date", "hour", 0xFF},
    {"date", "minute", 0xFF},    {"buildJob", "jobNumber", 0xFFFFFFFF},
};

std::string at(const pugi::xml_node& element)
{
    return " at " + std::to_string(element.offset_debug());
}

std::string findRecordFault(const pugi::xml_node& record)
{
    for (const NumberField& field : kRecordNumbers) {
        const pugi::xml_node element = record.child(field.group).child(field.name);
        // An absent element is no fault, but a present and empty one is. A major of 256 gives:
        // major "256" is not a number from 0 to 255, followed by the element's offset in the
        // parsed text.
        if (element && !isNumberUpTo(element.text().get(), field.max)) {
            return std::string(field.name) + " \"" + element.text().get() +
                   "\" is not a number from 0 to " + std::to_string(field.max) + at(element);
        }
    }
    const pugi::xml_node value = record.child("versionControlSystem").child("value");
    if (value && !VersionControlSystem::isValueText(value.text().get())) {
        return std::string("value \"") + value.text().get() +
               "\" is not a hexadecimal number of 64 bits" + at(value);
    }
    return std::string();
}

// The first element under root, depth first in document order, that the
// match takes. Without recursion: a deeply nested file (outside input) must
// not exhaust a task thread's small stack.
template <class Match>
pugi::xml_node findInDocumentOrder(const pugi::xml_node& root, Match match)
{
    // Starting at the first child means root itself is not offered to the match; a null or empty
    // root gives a null node.
    pugi::xml_node current = root.first_child();
    while (current && current != root) {
        if (current.type() == pugi::node_element && match(current)) {
            return current;
        }
        if (current.first_child()) {
            current = current.first_child();
            continue;
        }
        // Climbs until a node has a next sibling. If root holds a, with child b, and then c, the
        // order is a, b, c; after c the climb ends at root, which stops the outer loop, so root's
        // own siblings are not visited.
        while (current != root && !current.next_sibling()) {
            current = current.parent();
        }
        if (current != root) {
            current = current.next_sibling();
        }
    }
    return pugi::xml_node();
}

}  // namespace

std::string XmlParserUtils::findVersionRecordFault(const pugi::xml_node& document)
{
    std::string fault;
    // Used for its early stop, not for the node it returns: the match stores the fault and returns
    // true at the first one, so later records cannot overwrite it.
    findInDocumentOrder(document, [&fault](const pugi::xml_node& element) {
        const std::string name = element.name();
        if (name == "packageVersion" || name == "firmwareVersion") {
            fault = findRecordFault(element);
        }
        return !fault.empty();
    });
    return fault;
}

ZarnVersion XmlParserUtils::parseVersion(const pugi::xml_node& version)
{
    // All four parts or none: if one is missing the result is 0, 0, 0, 0 and not a mix of read and
    // defaulted parts.
    if (!isAllNodeExists(version, "major", "minor", "hotfix", "rc")) {
        return ZarnVersion(0, 0, 0, 0);
    }
    return ZarnVersion(low8(version, "major"), low8(version, "minor"), low8(version, "hotfix"),
                       low8(version, "rc"));
}

PbUid2::PbDate XmlParserUtils::parseDate(const pugi::xml_node& date)
{
    PbUid2::PbDate result;
    if (!isAllNodeExists(date, "year", "month", "day", "hour", "minute")) {
        return result;
    }
    result.setYear(static_cast<unsigned short>(date.child("year").text().as_uint(0)));
    result.setMonth(static_cast<unsigned char>(date.child("month").text().as_uint(0)));
    result.setDay(static_cast<unsigned char>(date.child("day").text().as_uint(0)));
    result.setHour(static_cast<unsigned char>(date.child("hour").text().as_uint(0)));
    result.setMinute(static_cast<unsigned char>(date.child("minute").text().as_uint(0)));
    return result;
}

PbUid2::PbBuildJob XmlParserUtils::parseBuildJob(const pugi::xml_node& buildJob)
{
    PbUid2::PbBuildJob result;
    if (!isAllNodeExists(buildJob, "jobName", "jobNumber")) {
        return result;
    }
    result.setJobName(buildJob.child("jobName").text().as_string(""));
    result.setJobNumber(buildJob.child("jobNumber").text().as_uint(0));
    return result;
}

std::pair<VersionControlSystem, bool> XmlParserUtils::parseVersionControlSystem(
    const pugi::xml_node& element)
{
    // The flag says that both elements exist, not that the value is a number: "xyz" gives the type
    // none together with true.
    if (!isAllNodeExists(element, "type", "value")) {
        return {VersionControlSystem(), false};
    }
    return {VersionControlSystem::createFromString(element.child("type").text().as_string(""),
                                                   element.child("value").text().as_string("")),
            true};
}

template <class VersionValue>
VersionValue XmlParserUtils::parseFirmwareVersion(const pugi::xml_node& record)
{
    VersionValue result;
    // Without a version element the rest of the record is ignored too. The other groups are
    // optional, and their setters are called only when the element is there.
    if (!isAllNodeExists(record, "version")) {
        return result;
    }
    // Taken apart with major in the top byte: 1, 2, 3 and rc 4 correspond to 0x01020304, and each
    // cast keeps the lowest byte after the shift.
    const uint32_t packed = parseVersion(record.child("version")).getVersionData();
    result.setMajorVersion(static_cast<unsigned char>(packed >> 24));
    result.setMinorVersion(static_cast<unsigned char>(packed >> 16));
    result.setHotfixNumber(static_cast<unsigned char>(packed >> 8));
    result.setRcNumber(static_cast<unsigned char>(packed));
    if (isAllNodeExists(record, "date")) {
        const PbUid2::PbDate date = parseDate(record.child("date"));
        result.setDateOfUpdate(&date);
    }
    if (isAllNodeExists(record, "versionControlSystem")) {
        const auto vcs = parseVersionControlSystem(record.child("versionControlSystem"));
        if (vcs.second) {
            switch (vcs.first.getType()) {
                case VersionControlSystem::gitHash:
                    result.setGitHash(vcs.first.getValue());
                    break;
                case VersionControlSystem::svnRevision:
                    result.setSvnRevision(static_cast<unsigned int>(vcs.first.getValue()));
                    break;
                case VersionControlSystem::none:
                    break;
            }
        }
    }
    if (isAllNodeExists(record, "buildJob")) {
        const PbUid2::PbBuildJob job = parseBuildJob(record.child("buildJob"));
        result.setBuildJob(&job);
    }
    if (isAllNodeExists(record, "referenceName")) {
        result.setReferenceName(record.child("referenceName").text().as_string(""));
    }
    return result;
}

// The template's body is in this source file, so each version type that other sources use must be
// instantiated here; a further type without such a line would not link there.
template PbUid2::PbFirmwareVersion XmlParserUtils::parseFirmwareVersion<PbUid2::PbFirmwareVersion>(
    const pugi::xml_node& record);
template PbUid2::PbPackageVersion XmlParserUtils::parseFirmwareVersion<PbUid2::PbPackageVersion>(
    const pugi::xml_node& record);

pugi::xml_node XmlParserUtils::findFile(const pugi::xml_node& node, const std::string& fileName)
{
    // The name must match exactly, case included, and the first such file in document order wins.
    // No match gives a null node, which getFirmwareVersion turns into a default version.
    return findInDocumentOrder(node, [&fileName](const pugi::xml_node& element) {
        return std::string(element.name()) == "file" && isAllNodeExists(element, "name") &&
               element.child("name").text().as_string("") == fileName;
    });
}

PbUid2::PbFirmwareVersion XmlParserUtils::getFirmwareVersion(const pugi::xml_node& document,
                                                             const std::string& fileName)
{
    const pugi::xml_node file = findFile(document, fileName);
    if (!file || !isAllNodeExists(file, "firmwareVersion")) {
        return PbUid2::PbFirmwareVersion();
    }
    return parseFirmwareVersion<PbUid2::PbFirmwareVersion>(file.child("firmwareVersion"));
}

PbUid2::PbPackageVersion XmlParserUtils::getPackageVersion(const pugi::xml_node& document)
{
    // Follows the fixed path package, packageVersion, whereas findVersionRecordFault takes records
    // at any depth.
    if (!isAllNodeExists(document, "package") ||
        !isAllNodeExists(document.child("package"), "packageVersion")) {
        return PbUid2::PbPackageVersion();
    }
    return parseFirmwareVersion<PbUid2::PbPackageVersion>(
        document.child("package").child("packageVersion"));
}

PbUid2::PbHwVersion XmlParserUtils::parseHardwareVersion(const pugi::xml_node& element)
{
    PbUid2::PbHwVersion result;
    // All six elements are required; with one missing, no setter is called and the default value
    // is returned.
    if (!isAllNodeExists(element, "major", "minor", "smdVariant", "thdVariant", "productVariant",
                         "moddingVariant")) {
        return result;
    }
    result.setMajorVersion(static_cast<unsigned char>(element.child("major").text().as_uint(0)));
    result.setMinorVersion(static_cast<unsigned char>(element.child("minor").text().as_uint(0)));
    result.setSmdVariant(variant(element, "smdVariant"));
    result.setThdVariant(variant(element, "thdVariant"));
    result.setProductVariant(variant(element, "productVariant"));
    result.setModdingVariant(variant(element, "moddingVariant"));
    return result;
}
