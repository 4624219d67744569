/*
 * Keeps the daemon's options as one constant table and hands it out as a pointer and a row count.
 */
#include "daemon/CommandLineOptions.h"

namespace {
// The usage texts are what operators have always seen, typo included.
const ArgumentParser::Option kOptions[] = {
    {CommandLineOptions::kUserInterface, "--usirf enp3s0", "User ethernet interface name", true,
     true},
    {CommandLineOptions::kDatabasePath, "--dbpath /var/db.sqlite3", "Location of the database",
     true, false},
    {CommandLineOptions::kUserNamespace, "--userns /var/run/netns/user", "User network namespace",
     true, false},
    {CommandLineOptions::kControlNamespace, "--ctrlns /var/run/netns/ctrl",
     "Control network namespace", true, false},
    {CommandLineOptions::kBoardEmulation, "--boardemu",
     "Enables board emulation by shifting board IPs", false, false},
    {CommandLineOptions::kEnableControlNetwork, "--enctrl",
     "Enables the internal control VLAN network on UP1-3", false, false},
    {CommandLineOptions::kSkipReset, "--skipreset",
     "Disables the control of reset lines at HW initialization", false, false},
};
}  // namespace

const ArgumentParser::Option* CommandLineOptions::table()
{
    // The table has no end marker, so a caller has to stop after count() rows; the pointer stays
    // valid until the process ends.
    return kOptions;
}

unsigned int CommandLineOptions::count()
{
    // Worked out from the array itself: the seven rows above give 7, and an added row is counted
    // without a second edit.
    return sizeof(kOptions) / sizeof(kOptions[0]);
}
