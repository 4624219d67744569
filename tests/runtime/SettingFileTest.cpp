/*
 * Loads one setting with its file in five different states and checks both the returned content
 * and what was logged. Log lines arrive as datagrams at a socket in the sandbox. A marker logged
 * after each load closes the pass, so the test can tell that nothing was logged without waiting
 * for a time-out.
 */
#include "runtime/SettingFile.h"

#include "DatagramReader.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A setting in each state a file can be in on the device: its content, or
// the default with a Warning for what is there but cannot be read.
TEST(SettingFile, AFileThatIsThereButCannotBeReadIsNamedWithItsFault)
{
    struct Case
    {
        const char* what;
        void (*make)(const std::string& path);
        // No value means that the caller has to use its default. An empty file is different: it
        // gives an empty string.
        std::optional<std::string> content;
        const char* warning;  // null: nothing is logged
    } cases[] = {
        {"missing", [](const std::string&) {}, std::nullopt, nullptr},
        {"a file", [](const std::string& path) { std::ofstream(path) << "10.0.0.0/8\n"; },
         std::string("10.0.0.0/8\n"), nullptr},
        {"an empty file", [](const std::string& path) { std::ofstream{path}; }, std::string(),
         nullptr},
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path); },
         std::nullopt,
         "2;TEST;0x00000000;Unusable /etc/zarn-test/setting (Is a directory), using loopback"},
        {"a file in place of its folder",
         [](const std::string& path) {
             // The folder has to go before a plain file can take its name. Opening a path below
             // that file then fails with "Not a directory", which is a fault, unlike a file that
             // is simply missing.
             std::filesystem::remove_all(std::filesystem::path(path).parent_path());
             std::ofstream(std::filesystem::path(path).parent_path()) << "x";
         },
         std::nullopt,
         "2;TEST;0x00000000;Unusable /etc/zarn-test/setting (Not a directory), using loopback"},
    };
    const char* setting = "/etc/zarn-test/setting";
    const std::string path = bxr::SystemRoot::resolve(setting);
    const std::string folder = bxr::SystemRoot::resolve("/etc/zarn-test");
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works for a folder and for the plain file that a case may have put in its place.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        c.make(path);
        // Gets the path without the sandbox root, so the load must resolve it itself; the warning
        // shows the path in this short form.
        EXPECT_EQ(bxr::SettingFile::load(setting, "TEST", "loopback"), c.content);
        // Whatever the load logged comes before the marker.
        CpuLog::getLog()->log(Log::Warning, "TEST", 0, "marker");
        if (c.warning != nullptr) {
            const std::string line = log.receive();
            EXPECT_NE(line.find(c.warning), std::string::npos) << line;
        }
        // If the load logged a line it should not have, that line arrives here in place of the
        // marker and the check fails.
        const std::string next = log.receive();
        EXPECT_NE(next.find("marker"), std::string::npos) << next;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
