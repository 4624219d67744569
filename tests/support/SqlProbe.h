#pragma once

#include "support/WaitTimeout.h"

#include <sqlite3.h>

#include <string>
#include <vector>

// An independent connection on a database file, to look at what the code
// under test really stored, with plain SQL. NULL columns read as "NULL".
class SqlProbe
{
public:
    using Rows = std::vector<std::vector<std::string>>;

    explicit SqlProbe(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(handle_);
            handle_ = nullptr;
        }
        if (handle_ != nullptr) {
            // A write of the code under test holds the file for a moment; a
            // loaded machine stretches the moment.
            sqlite3_busy_timeout(handle_, kTestWaitMs);
            run("PRAGMA foreign_keys=ON;");
        }
    }
    ~SqlProbe() { sqlite3_close(handle_); }
    SqlProbe(const SqlProbe&) = delete;
    SqlProbe& operator=(const SqlProbe&) = delete;

    bool ok() const { return handle_ != nullptr; }

    Rows query(const std::string& sql)
    {
        Rows rows;
        sqlite3_stmt* statement = nullptr;
        if (handle_ == nullptr ||
            sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            rows.push_back({"ERROR"});
            return rows;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    // The first column of the first row, or "" when there is none.
    std::string scalar(const std::string& sql)
    {
        Rows rows = query(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
    }

    bool run(const std::string& sql)
    {
        return sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* handle_ = nullptr;
};
