#pragma once

// A daemon build's application on the simulated chassis, on a root and a
// database of the test's own, read back from the chassis's transaction log,
// the log of the process and the tree.
#include "SimulatedChassis.h"
#include "app/Buzzer.h"
#include "app/FreshSystemRoot.h"
#include "daemon/ApplicationBase.h"
#include "daemon/CommandLineOptions.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeStructure.h"
#include "runtime/ArgumentParser.h"
#include "runtime/CpuLog.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The chassis is the frame's, the matrix frame's unless told.
template <typename App, sim::SimChassis::Frame kFrame = sim::SimChassis::Frame::matrix>
class ApplicationFixture : public ::testing::Test
{
protected:
    using Lines = std::vector<std::string>;

    ApplicationFixture() : syslog_((CpuLog::getLog(), bxr::SystemRoot::get() + "/dev/log"))
    {
        root_.prepare("/etc/lighttpd/x");
        root_.prepare("/mnt/config/x");
        // The network service's settings: without them the boot fails.
        std::ofstream(root_.prepare("/etc/network.conf"))
            << "DHCP=ON\nIPADDR=0.0.0.0\nNETMASK=0.0.0.0\nGATEWAY=0.0.0.0\n";
        ApplicationBase::clearTerminationRequest();
        // Whether the beeper was opened is part of what a test checks.
        Buzzer::resetInstance();
        chassis_ = std::make_unique<SimulatedChassis>(kFrame);
    }
    ~ApplicationFixture() override
    {
        application_.reset();
        Buzzer::resetInstance();
        chassis_.reset();
    }

    // The application over "--usrif usr0 --dbpath <root>/settings.sqlite3"
    // and the extra arguments.
    void create(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments{"--usrif", "usr0", "--dbpath", databasePath()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        createWith(arguments);
    }
    // The application over these arguments alone.
    void createWith(const std::vector<std::string>& arguments)
    {
        // A case of a table looks only at what its own application logs.
        syslog_.forget();
        words_ = {"core"};
        words_.insert(words_.end(), arguments.begin(), arguments.end());
        argv_.clear();
        for (std::string& word : words_) {
            argv_.push_back(&word[0]);
        }
        parser_ = std::make_unique<ArgumentParser>(CommandLineOptions::table(),
                                                   CommandLineOptions::count(), CpuLog::getLog());
        ASSERT_EQ(parser_->parse(static_cast<int>(argv_.size()), argv_.data()), 0);
        application_ = std::make_unique<App>(parser_.get());
    }
    std::string databasePath() const { return bxr::SystemRoot::resolve("/settings.sqlite3"); }

    // A new chassis with an empty transaction log, for the next case of a
    // table; the database stays.
    void freshChassis()
    {
        application_.reset();
        Buzzer::resetInstance();
        // The old one unselects its platform as it goes: it must go first.
        chassis_.reset();
        std::remove(bxr::SystemRoot::resolve("/sim/transactions.log").c_str());
        chassis_ = std::make_unique<SimulatedChassis>(kFrame);
    }

    // The chassis's log lines that begin with one of the prefixes.
    Lines transactions(const std::vector<std::string>& prefixes) const
    {
        Lines result;
        for (const std::string& line : chassis_->logLines()) {
            for (const std::string& prefix : prefixes) {
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    result.push_back(line);
                }
            }
        }
        return result;
    }
    Lines frameLines() const { return transactions({"ioctl /dev/zarngpio", "i2c-2 20"}); }

    // Whether a message holding the text was logged, waiting for it.
    bool logged(const std::string& text) { return !syslog_.waitFor(text).empty(); }

    std::string get(const char* path, const char* property)
    {
        char value[1024] = {};
        EXPECT_EQ(NodeStructure::getInstance()->getPropertyValue(NodePath(path), property, value,
                                                                 sizeof(value)),
                  BX3_OK)
            << path << "." << property;
        return value;
    }
    Bx3ErrorCodes_t set(const char* path, const char* property, const char* text)
    {
        char value[Bx3Node::kEchoSize] = {};
        strncpy(value, text, sizeof(value) - 1);
        return NodeStructure::getInstance()->setPropertyValue(NodePath(path), property, value,
                                                              sizeof(value));
    }
    Bx3ErrorCodes_t call(const char* path, const char* method)
    {
        char result[64] = "";
        return NodeStructure::getInstance()->callMethod(NodePath(path), method, "", result,
                                                        sizeof(result));
    }
    Lines children(const char* path)
    {
        ChildNodeNameList list;
        EXPECT_EQ(NodeStructure::getInstance()->getChildNodes(NodePath(path), &list, false),
                  BX3_OK);
        Lines names;
        for (unsigned int i = 0; i < list.getElementCount(); ++i) {
            names.push_back(list.getElement(i));
        }
        return names;
    }

    SyslogCollector syslog_;
    FreshSystemRoot root_;
    std::unique_ptr<SimulatedChassis> chassis_;
    std::vector<std::string> words_;
    std::vector<char*> argv_;
    std::unique_ptr<ArgumentParser> parser_;
    std::unique_ptr<App> application_;
};
