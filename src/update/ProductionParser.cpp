/*
 * Reads a production XML into board identities, one for each usable slot element, and finds the
 * one for an IP address. getProductionInformations parses the file afresh on each call, and
 * getProductionInformation searches the list it returns. Faults show only as log lines and a
 * shorter or empty list, as neither method returns an error.
 */
#include "update/ProductionParser.h"

#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"
#include "update/XmlParserUtils.h"

#include <pugixml.hpp>

#include <cstdio>
#include <utility>

namespace {

constexpr const char* kDefaultManufacturer = "Brennix";

}  // namespace

ProductionParser::ProductionParser(std::string path)
    : path_(std::move(path)),
      log_(LogPool::getInstance()->getLog(kLogName, SystemLog::kFacilityLocal0))
{}

std::vector<ProductionInformation> ProductionParser::getProductionInformations() const
{
    std::vector<ProductionInformation> result;
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = document.load_file(path_.c_str());
    if (!loaded) {
        log_->log(Log::Error, "ParseError", 0, "%s at %d.", loaded.description(),
                  static_cast<int>(loaded.offset));
        return result;
    }
    if (!XmlParserUtils::isAllNodeExists(document, "production")) {
        return result;
    }
    for (const pugi::xml_node& slot : document.child("production").children("slot")) {
        // The address is parsed inside the condition, which also fills entry.ipAddress; it runs
        // only once the required elements are known to be there. A bad slot is skipped and the
        // later ones are still read.
        ProductionInformation entry;
        // The address text is outside input: one that is not an address
        // makes the slot as unusable as a missing one.
        if (!XmlParserUtils::isAllNodeExists(slot, "ip", "partnumber", "serialnumber", "macaddress",
                                             "hardwareVersion") ||
            entry.ipAddress.parse(slot.child("ip").text().as_string("")) != 0) {
            log_->log(Log::Error, "FormatError", 0, "Production XML is in wrong format!");
            continue;
        }
        // Text that is not a number gives part number 0, and the slot is kept.
        entry.uid.setPartNumber(slot.child("partnumber").text().as_ullong(0));
        entry.uid.setSerialNumber(slot.child("serialnumber").text().as_string(""));
        const auto mac = parseMacAddress(slot.child("macaddress").text().as_string(""));
        // Passes raw bytes, not text: a zero byte is a valid part of the address and does not end
        // it.
        entry.uid.setMacAddress(0, reinterpret_cast<const char*>(mac.data()));
        const PbUid2::PbHwVersion hardware =
            XmlParserUtils::parseHardwareVersion(slot.child("hardwareVersion"));
        entry.uid.setHwVersion(&hardware);
        // A missing manufacturer gets the default name, while a missing deviceName leaves the
        // uid's own value untouched.
        entry.uid.setManufacturerName(XmlParserUtils::isAllNodeExists(slot, "manufacturerName")
                                          ? slot.child("manufacturerName").text().as_string("")
                                          : kDefaultManufacturer);
        if (XmlParserUtils::isAllNodeExists(slot, "deviceName")) {
            entry.uid.setDeviceName(slot.child("deviceName").text().as_string(""));
        }
        result.push_back(entry);
    }
    return result;
}

ProductionInformation ProductionParser::getProductionInformation(const IpV4Address& address) const
{
    // If two slots share an address, the first in the file wins. No match gives a
    // default-constructed entry, the same answer as for a file that does not load.
    for (const ProductionInformation& entry : getProductionInformations()) {
        if (entry.ipAddress == address) {
            return entry;
        }
    }
    return ProductionInformation();
}

std::array<unsigned char, ProductionParser::kMacSize> ProductionParser::parseMacAddress(
    const std::string& text)
{
    // Each part is scanned into an unsigned int: "%2X" stores a whole int.
    unsigned int parts[kMacSize] = {};
    // sscanf stops at the first part that does not fit: "0A:1B:zz" reads 2 parts and gives 0A 1B
    // 00 00 00 00. Empty text returns EOF, which is negative, so the loop below does not run and
    // all bytes stay 0.
    const int read = std::sscanf(text.c_str(), "%2X:%2X:%2X:%2X:%2X:%2X", &parts[0], &parts[1],
                                 &parts[2], &parts[3], &parts[4], &parts[5]);
    std::array<unsigned char, kMacSize> bytes{};
    for (int i = 0; i < read && i < static_cast<int>(kMacSize); ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(parts[i]);
    }
    return bytes;
}
