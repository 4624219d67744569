#pragma once

// A database of the bench's sandbox holding the given number of presets,
// made once per count: one preset made through the room's create method
// (P1, VIDEO and AUDIO), its rows copied under the names P2 to P<count>.
#include "RouterRoomOnDisk.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

// The CPU time of the whole process so far.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline std::string presetDatabase(int64_t presets)
{
    std::string path = benchSandbox() + "/presets-" + std::to_string(presets) + ".sqlite3";
    if (std::filesystem::exists(path)) {
        return path;
    }
    const std::string made = benchSandbox() + "/room.sqlite3";
    {
        RouterRoomOnDisk room;
        const std::string created = room.ok()
                                        ? room.run("CALL /MEDIA/PRESET:create(P1,VIDEO,AUDIO)")
                                        : std::string("no room");
        if (created.compare(0, 2, "mO") != 0) {
            std::fprintf(stderr, "[%s]\n", created.c_str());
            return std::string();
        }
    }
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(made.c_str(), &db) == SQLITE_OK;
    const std::string copies =
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(presets) +
        ") INSERT INTO nodes (parent, name) SELECT '/MEDIA/PRESET/', 'P' || i FROM n;"
        "INSERT INTO props SELECT copy.id, p.prop, p.value FROM nodes AS copy, props AS p "
        "JOIN nodes AS first ON p.nodeid = first.id AND first.parent = '/MEDIA/PRESET/' AND "
        "first.name = 'P1' WHERE copy.parent = '/MEDIA/PRESET/' AND copy.name != 'P1';"
        "COMMIT;";
    if (presets == 0) {
        ok = ok && sqlite3_exec(db, "DELETE FROM nodes WHERE parent = '/MEDIA/PRESET/';", nullptr,
                                nullptr, nullptr) == SQLITE_OK;
    } else if (presets > 1) {
        ok = ok && sqlite3_exec(db, copies.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    if (!ok) {
        return std::string();
    }
    std::filesystem::rename(made, path);
    return path;
}
