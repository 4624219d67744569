#include "identity/Cpu.h"

#include "runtime/SystemRoot.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The namespace is entered by its file; the calling thread stays there.
TEST(Cpu, ReadsTheInterfacesMacInsideTheNamespace)
{
    TestNetworkNamespace network;
    ASSERT_TRUE(network.isReady());
    ASSERT_TRUE(network.runInside([] {
        // A dummy where the kernel has it, else one end of a veth pair.
        ASSERT_EQ(std::system("{ ip link add mac0 type dummy 2>/dev/null || "
                              "ip link add mac0 type veth peer name mac0-peer; } && "
                              "ip link set mac0 address 0a:1b:2c:3d:4e:5f"),
                  0);
    }));
    std::string found;
    std::string missing;
    runOnOwnThread([&] {
        found = Cpu::getMacAddress("mac0", network.getPath());
        // Already inside: a namespace file that does not open changes nothing.
        missing = Cpu::getMacAddress("nothere0", "/nonexistent/netns/user");
    });
    EXPECT_EQ(found, "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(missing, Cpu::kNoMacAddress);

    std::string outside;
    runOnOwnThread([&] { outside = Cpu::getMacAddress("mac0", nullptr); });
    EXPECT_EQ(outside, "00:00:00:00:00:00");
}

TEST(Cpu, ReadsTheFirstLineOfTheSocUniqueId)
{
    const std::string file = bxr::SystemRoot::resolve(Cpu::kUniqueIdFile);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file) << "0123456789ABCDEF\nsecond\n";
    EXPECT_EQ(Cpu::getUniqueId(), "0123456789ABCDEF");
    std::filesystem::remove(file);
    EXPECT_EQ(Cpu::getUniqueId(), "");
}

}  // namespace
