#pragma once

// The settings database of a test: opened on a file of the system root as
// the daemon opens its own, closed (and so "restarted") on demand.
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "runtime/SystemRoot.h"
#include "support/SqlProbe.h"

#include <gtest/gtest.h>

#include <string>

class SettingsDatabase
{
public:
    SettingsDatabase() : path_(bxr::SystemRoot::resolve("/settings.sqlite3")) { open(); }
    ~SettingsDatabase() { close(); }
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;

    void open()
    {
        if (!open_) {
            EXPECT_FALSE(DatabaseInitilazier::init(path_.c_str(), false).hasError());
            open_ = true;
        }
    }
    void close()
    {
        if (open_) {
            DatabaseInitilazier::destroyInstance();
            open_ = false;
        }
    }

    // The text stored for a property of a node path, "" when none is.
    std::string stored(const std::string& nodePath, const std::string& property)
    {
        SqlProbe probe(path_);
        SqlProbe::Rows rows = probe.query(
            "SELECT value FROM props JOIN nodes ON nodes.id = props.nodeid WHERE props.prop = '" +
            property + "' AND nodes.parent || nodes.name = '" + nodePath + "';");
        return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "";
    }

    void store(const std::string& nodePath, const char* property, const char* value)
    {
        PropertyDatabaseModel* model = PropertyDatabaseModel::getInstance();
        ASSERT_EQ(model->setValue(model->getNodeId(nodePath.c_str()), property, value), 0);
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool open_ = false;
};
