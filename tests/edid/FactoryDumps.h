#pragma once

// Factory images known byte for byte, shared by the view tests (which
// rebuild them by hand) and the generator tests.

namespace FactoryDumps {

// Entry 44 (F48, "Univ_HDMI_ALL"): base and CEA block; the third block is
// all zero.
extern const unsigned char kUniversalHdmiAll[256];

// Entry 133 (F150, "H5120x1440p30"): the data blocks at the head of its CEA
// block (the rest is zero up to the checksum), and its DisplayID block.
extern const unsigned char kHdmi2CeaHead[69];
constexpr unsigned char kHdmi2CeaChecksum = 0xC2;
extern const unsigned char kHdmi2DisplayId[128];

}  // namespace FactoryDumps
