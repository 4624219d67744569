#pragma once

#include "routing/PortConfigInterface.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A port configurator with one named record per port, made on first use. It
// logs every setPortConfig as "setPortConfig(O1,I3)": the destination, then
// the owner of the record it was handed ("-" for none).
class RecordingPortConfigurator : public PortConfigInterface
{
public:
    explicit RecordingPortConfigurator(std::vector<std::string>* log) : log_(log) {}

    PortConfig* getPortConfig(PortType type, unsigned short port) override
    {
        std::unique_ptr<Record>& record = records_[{type, port}];
        if (record == nullptr) {
            record.reset(new Record(name(type, port)));
        }
        return record.get();
    }

    void setPortConfig(PortType type, unsigned short port, PortConfig* sourceConfig) override
    {
        const Record* record = dynamic_cast<const Record*>(sourceConfig);
        log_->push_back("setPortConfig(" + name(type, port) + "," +
                        (record != nullptr ? record->owner : std::string("-")) + ")");
    }

    static std::string name(PortType type, unsigned short port)
    {
        return std::string(1, getPortTypeLetter(type)) + std::to_string(port);
    }

private:
    struct Record : PortConfig
    {
        explicit Record(std::string name) : owner(std::move(name)) {}
        std::string owner;
    };

    std::vector<std::string>* log_;
    std::map<std::pair<PortType, unsigned short>, std::unique_ptr<Record>> records_;
};
