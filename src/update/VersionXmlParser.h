#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>

class Bx3Node;

// Shows the package's version file as the node PACKAGE: the package's
// version texts on it and one node per image file under it. The texts are
// the elements as written, without number conversion. A missing or broken
// file gives a PACKAGE without properties or children; a file that exists
// but cannot be read (it does not parse, or a version number in it is not
// one) is also an Error line naming it.
class VersionXmlParser
{
public:
    static constexpr const char* kNodeName = "PACKAGE";
    static constexpr unsigned int kMaxTextLength = 64;
    static constexpr const char* kLogTag = "VersionXml";

    explicit VersionXmlParser(const std::string& path);
    virtual ~VersionXmlParser() = default;
    VersionXmlParser(const VersionXmlParser&) = delete;
    VersionXmlParser& operator=(const VersionXmlParser&) = delete;

    void createPackageNode(const std::shared_ptr<Bx3Node>& parent);

    // Walks the subtree in document order (without recursion: the file is
    // outside input). A "packageVersion" puts its texts on the level's node;
    // a "file" gets a node under it, which then receives what follows on
    // that level.
    void parseDocument(const pugi::xml_node& element, const std::shared_ptr<Bx3Node>& node);
    std::shared_ptr<Bx3Node> parseFileXmlNode(const pugi::xml_node& fileElement,
                                              const std::shared_ptr<Bx3Node>& parent);
    void parseVersionXmlNode(const pugi::xml_node& record, const std::shared_ptr<Bx3Node>& node);

    // The file's name with everything but ASCII letters and digits removed,
    // in upper case.
    static std::string parseName(const pugi::xml_node& fileElement);
    static std::string parseVersion(const pugi::xml_node& record);
    static std::string parseDate(const pugi::xml_node& record);
    static std::string parseBuildJob(const pugi::xml_node& record);
    static std::string parseReferenceName(const pugi::xml_node& record);
    static std::string parseVersionControlSystem(const pugi::xml_node& record);

private:
    pugi::xml_document document_;
};
