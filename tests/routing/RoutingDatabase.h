#pragma once

#include "objecttree/DatabaseInitilazier.h"
#include "routing/CrosspointDatabaseModel.h"
#include "routing/CrosspointManagement.h"
#include "routing/IoNamesDatabaseModel.h"
#include "routing/IoSettingsDatabaseModel.h"
#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The settings database of a routing test: a real SQLite file with the
// routing tables, opened by the database bootstrap as the daemon opens it,
// and a crosspoint management (without ticks) that hands it to the routing
// engine. close() and open() are a restart of the daemon.
class RoutingDatabase
{
public:
    RoutingDatabase() : path_(directory_.file("db.sqlite3"))
    {
        // As the composition root does; a second registration is refused.
        DatabaseInitilazier::registerModel("IoNamesDatabaseModel", []() -> Database::Initializer* {
            return IoNamesDatabaseModel::getInstance();
        });
        DatabaseInitilazier::registerModel(
            "IoSettingsDatabaseModel",
            []() -> Database::Initializer* { return IoSettingsDatabaseModel::getInstance(); });
        DatabaseInitilazier::registerModel(
            "CrosspointDatabaseModel",
            []() -> Database::Initializer* { return CrosspointDatabaseModel::getInstance(); });
        open();
    }
    ~RoutingDatabase() { close(); }
    RoutingDatabase(const RoutingDatabase&) = delete;
    RoutingDatabase& operator=(const RoutingDatabase&) = delete;

    void open()
    {
        if (management_ == nullptr) {
            EXPECT_FALSE(DatabaseInitilazier::init(path_.c_str(), false).hasError());
            management_.reset(new CrosspointManagement(
                DatabaseInitilazier::getInstance()->getDatabase(), nullptr));
        }
    }
    void close()
    {
        if (management_ != nullptr) {
            management_.reset();
            DatabaseInitilazier::destroyInstance();
        }
    }

    // Every row, its columns joined by "|".
    std::vector<std::string> rows(const std::string& sql)
    {
        SqlProbe probe(path_);
        std::vector<std::string> lines;
        for (const std::vector<std::string>& row : probe.query(sql)) {
            std::string line;
            for (const std::string& column : row) {
                line += (line.empty() ? "" : "|") + column;
            }
            lines.push_back(line);
        }
        return lines;
    }
    bool run(const std::string& sql)
    {
        SqlProbe probe(path_);
        return probe.run(sql);
    }

    const std::string& path() const { return path_; }
    CrosspointManagement* management() const { return management_.get(); }

private:
    TemporaryDirectory directory_;
    std::string path_;
    std::unique_ptr<CrosspointManagement> management_;
};
