#pragma once

#include "support/SqlProbe.h"

#include <filesystem>
#include <fstream>
#include <string>

// Makes a settings database whose EDID table cannot be read: a view whose
// every row fails with an integer overflow, writable through triggers so
// that the database itself still opens and prepares its statements. False
// when the file could not be made.
inline bool makeEdidTableUnreadable(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).close();
    SqlProbe probe(path);
    return probe.ok() &&
           probe.run(
               "CREATE VIEW edids AS WITH RECURSIVE s(slot) AS (SELECT 0 UNION ALL SELECT "
               "slot + 1 FROM s WHERE slot < 200) SELECT slot, abs(-9223372036854775807 - 1 "
               "+ slot * 0) AS data FROM s;") &&
           probe.run(
               "CREATE TRIGGER edids_insert INSTEAD OF INSERT ON edids BEGIN SELECT 1; END;") &&
           probe.run("CREATE TRIGGER edids_delete INSTEAD OF DELETE ON edids BEGIN SELECT 1; END;");
}
