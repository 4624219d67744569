// Arbitrary bytes as the EEPROM behind a UID2 record (with the magic, so
// that the option walk runs), shown as the identity branch with every option
// handler. The walk must stay inside the storage whatever the counts and
// lengths say; a crash or a read outside it stops the run.

#include "identity/uid2/AddonBoardNodeOptionHandler.h"
#include "identity/uid2/EolTestNodeOptionHandler.h"
#include "identity/uid2/NodeTreeCreator.h"
#include "identity/uid2/PackageNodeOptionHandler.h"
#include "identity/uid2/Uid.h"
#include "objecttree/Bx3Node.h"
#include "support/RecordingStorage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Boards
{
    enum Index : unsigned char {};
    static const char* getNodeName(Index) { return "BOARD"; }
    static const char* getName(Index) { return "Board"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // At least the head; a real EEPROM holds 64 KiB, a short one finds the
    // end of the option area sooner.
    const auto length =
        static_cast<uint32_t>(std::min<std::size_t>(std::max<std::size_t>(size, 56), 65536));
    RecordingStorage storage(length);
    std::copy(data, data + std::min<std::size_t>(size, length), storage.bytes.begin());
    storage.bytes[0] = 'U';
    storage.bytes[1] = 'I';
    storage.bytes[2] = 'D';

    Uid2::Uid record(&storage);
    auto parent = std::make_shared<Bx3Node>("MANAGEMENT");
    Uid2::NodeTreeCreator creator(&record, "PRODUCT");
    Uid2::EolTestNodeOptionHandler eolTest;
    Uid2::AddonBoardNodeOptionHandler<Boards> addon;
    Uid2::PackageNodeOptionHandler package;
    creator.addOptionHandler(&eolTest).ignoreErrorCheck();
    creator.addOptionHandler(&addon).ignoreErrorCheck();
    creator.addOptionHandler(&package).ignoreErrorCheck();
    creator.build(parent).ignoreErrorCheck();
    if (storage.outOfRange != 0) {
        std::fprintf(stderr, "the walk read outside the storage\n");
        std::abort();
    }
    return 0;
}
