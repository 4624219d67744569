#pragma once

#include <string>

namespace sim {

// The system root of a simulated run: a directory laid out like the
// controller's file system, so that every fixed path the daemon resolves
// through bxr::SystemRoot finds a stand-in and nothing reaches the host.
//
//   dev/                        empty: device nodes are chassis models
//   proc/cmdline                a kernel command line with a console item
//   sys/...                     SoC temperature and unique id, LED, backlight
//   etc/network.conf            the network service's settings (DHCP on)
//   etc/lighttpd/lighttpd.conf.d/  empty; the programs write their own files
//   mnt/config/, mnt/temp/firmware_update/
//   var/ioBoardFirmwares/       a small demo firmware package (sim::DemoPackage)
//   var/run/netns/
//   bin/, usr/bin/, usr/sbin/   stand-in programs (systemctl, hostname, socat,
//                               setup-usbhid, kill-usbhid, curl, stm32flash, ip,
//                               beep, busybox, sv) that append "run <program>
//                               <arguments>" to the transaction log and succeed;
//                               "systemctl restart network" also runs
//                               and stm32flash runs Debian's stm32flash on
//                               "/dev/ttymxc1", the pseudo-terminal sim/ttymxc1;
//                               "ip netns exec <name> <program> ..." runs the
//                               sandbox's program in the namespace that
//                               var/run/netns/<name> links to, curl the
//                               machine's curl (never in the host's network),
//                               "busybox cmp" the machine's cmp
//   sim/network-service         which configures usr0 from etc/network.conf with
//                               the machine's ip, refusing in the host's network;
//                               with DHCP on, sim/dhcp-lease (when present) is
//                               the address a DHCP server leased
//   sim/                        the transaction log, the control socket, EEPROM images
//
// Files that exist already are kept: EEPROM images and written settings
// survive a restart on the same sandbox.
class Sandbox
{
public:
    // Lays out `directory` (made when missing) and points bxr::SystemRoot at
    // it. The path must be absolute and free of quotes; false on failure.
    static bool layOut(const std::string& directory);
    // The sandbox of a simulated run: $ZARN_SANDBOX (absolute, or relative
    // to the working directory), by default "sandbox" in the working
    // directory.
    static std::string chosenDirectory();

    // The stand-in programs, as the daemon names them.
    static const char* const* programs();

    // Replaces a stand-in with a script of its own body (after "#!/bin/sh").
    static bool setProgram(const std::string& directory, const std::string& program,
                           const std::string& body);

    // The "run ..." line a stand-in appends, for a given program and arguments.
    static std::string runLine(const std::string& program, const std::string& arguments);

    // Names a network namespace as the device's system does ("ip netns add"):
    // var/run/netns/<name> under `directory` becomes a link to the namespace
    // file, replacing an older link. Nothing changes when the file is that
    // name already, or the name already leads to the same namespace. The
    // daemon's simulated entry names its control network "ctrl" this way, for
    // the update engine's "ip netns exec ctrl" and the production slots.
    static bool nameNetworkNamespace(const std::string& directory, const std::string& name,
                                     const std::string& namespaceFile);
};

}  // namespace sim
