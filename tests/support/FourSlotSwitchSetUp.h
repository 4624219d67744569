#pragma once

// The register writes with which the four-slot frame's switch network sets
// up its two 88E6176 (SMI 0x02 and 0x04), as the simulated switches log
// them; shared by the network's tests and the end-to-end test of coresf.

#include <string>
#include <vector>

namespace fourslot {

using Lines = std::vector<std::string>;

// Of a transaction log: the writes to the PHY registers and the port
// blocks, and the VLAN load's operation word; the page selects, the PHY
// command pairs and the table data around them are left out.
inline Lines setUpWrites(const Lines& log)
{
    Lines writes;
    for (const std::string& line : log) {
        if (line.compare(0, 7, "switch ") != 0 || line.find(" W ") == std::string::npos ||
            line.size() < 19) {
            continue;
        }
        const bool phyRegister = line.compare(9, 5, " phy ") == 0 && line[17] == 'p';
        const bool portBlock = line[10] == '1' && line[11] >= '0' && line[11] <= '6';
        const bool vlanLoad = line.compare(10, 9, "1B 05 W B") == 0;
        if (phyRegister || portBlock || vlanLoad) {
            writes.push_back(line);
        }
    }
    return writes;
}

// What setUpWrites keeps of the set-up, in order.
inline Lines expectedSetUpWrites()
{
    Lines expected = {
        // Switch 0's controller-module PHY: forced MDI-X (reset on the
        // change), then 100 Mbit/s full duplex without autonegotiation.
        "switch 02 phy 00 p0 10 W 3020",
        "switch 02 phy 00 p0 00 W 9940",
        "switch 02 phy 00 p0 00 W A900",
    };
    for (const std::string unit : {"02", "04"}) {
        const std::string name = "switch " + unit;
        const bool first = unit == "02";
        // Powered up: copper PHYs 0 to 3 (PHY 0 of switch 0 keeps its fixed
        // mode), then the SerDes (PHY 6 of the driver, page 1 of PHY 15).
        expected.push_back(name + " phy 00 p0 00 W " + (first ? "2100" : "1140"));
        for (const char* phy : {"01", "02", "03"}) {
            expected.push_back(name + " phy " + phy + " p0 00 W 1140");
        }
        expected.push_back(name + " phy 0F p1 00 W 1140");
        // VLAN 100, on switch 0 only.
        if (first) {
            expected.push_back(name + " 1B 05 W B000");
        }
        // Ports 0 to 4: 802.1Q fallback, then forwarding.
        for (const char* port : {"10", "11", "12", "13", "14"}) {
            expected.push_back(name + " " + port + " 08 W 2480");
            expected.push_back(name + " " + port + " 04 W 007F");
        }
    }
    return expected;
}

}  // namespace fourslot
