#pragma once

#include "runtime/IpV4Address.h"
#include "update/ProductionInformation.h"

#include <array>
#include <string>
#include <vector>

class Log;

// Reads a production information file: one identity per slot address.
// Every call reads the file again.
class ProductionParser
{
public:
    static constexpr const char* kLogName = "ProductionParser";
    static constexpr std::size_t kMacSize = 6;

    explicit ProductionParser(std::string path);
    virtual ~ProductionParser() = default;
    ProductionParser(const ProductionParser&) = delete;
    ProductionParser& operator=(const ProductionParser&) = delete;

    // One entry per complete slot, in document order; a slot that lacks a
    // required element, or whose ip is no address, is one Error line and
    // left out.
    std::vector<ProductionInformation> getProductionInformations() const;
    // The first entry of that address, or a default one.
    ProductionInformation getProductionInformation(const IpV4Address& address) const;

    // Six hexadecimal bytes separated by ":"; reading stops at the first
    // part that does not match, the rest stay 0.
    static std::array<unsigned char, kMacSize> parseMacAddress(const std::string& text);

private:
    std::string path_;
    Log* log_;
};
