#include "network/BxrAvahiClient.h"

#include "network/BxrAvahiClientEntryGroup.h"
#include "network/BxrAvahiService.h"
#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Without a bus there is no avahi to reach: the client says so and the
// caller goes on unpublished. The bus named is the test's, and missing, so
// nothing of the machine's is ever reached.
TEST(BxrAvahiClient, ReportsAMissingBusAndIsDeletedCleanly)
{
    const std::string bus = "unix:path=" + bxr::SystemRoot::get() + "/no-such-bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
    BxrAvahiClient client;
    EXPECT_TRUE(client.init().hasError());
}

}  // namespace
