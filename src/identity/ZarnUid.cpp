#include "identity/ZarnUid.h"

#include "app/ZarnNodeStructure.h"
#include "identity/Cpu.h"
#include "identity/uid2/AddonBoardNodeOptionHandler.h"
#include "identity/uid2/EolTestNodeOptionHandler.h"
#include "identity/uid2/MacAddress.h"
#include "identity/uid2/NodeTreeCreator.h"
#include "identity/uid2/SerialNumber.h"
#include "identity/uid2/UidNode.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/SymlinkProperty.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/Platform.h"

#include <cstdio>
#include <cstring>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

ZarnUid* ZarnUid::instance_ = nullptr;
ZarnUid::PackageNodeFactory* ZarnUid::packageNodeFactory_ = nullptr;

namespace {

struct AddonBoard
{
    const char* name;
    const char* nodeName;
};

// By index of the add-on option.
const AddonBoard kAddonBoards[] = {
    {"Cecu", "CECU"},
    {"Cib", "CIB"},
    {"Zr-Cp-Half", "ZRCPHALF1"},
    {"Zr-Cp-Half", "ZRCPHALF2"},
    {"Zr-Cp-Half", "ZRCPHALF3"},
    {"Reserved", "RESERVED"},
    {"Power Combiner", "PWRCOMBINER"},
    {"POE Power Distributor", "POEPDB1"},
    {"POE Power Distributor", "POEPDB2"},
};
constexpr unsigned int kAddonBoardCount = sizeof(kAddonBoards) / sizeof(kAddonBoards[0]);
constexpr const char* kInvalidIndex = "InvalidValue";

// The root shows these texts of /MANAGEMENT/UID, in this order.
const char* const kRootMirrors[] = {"ManufacturerName", "ProductName", "PartNumber",
                                    "SerialNumber"};

// "00:1A:2B:3C:4D:5E" into six bytes; false for any other text.
bool parseMacAddress(const std::string& text, unsigned char bytes[6])
{
    unsigned int parts[6];
    char end = 0;
    if (text.size() != 17 || sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &parts[0], &parts[1],
                                    &parts[2], &parts[3], &parts[4], &parts[5], &end) != 6) {
        return false;
    }
    for (unsigned int i = 0; i < 6; ++i) {
        bytes[i] = static_cast<unsigned char>(parts[i]);
    }
    return true;
}

}  // namespace

const char* ZarnUid::AddonBoardList::getName(Index index)
{
    return index < kAddonBoardCount ? kAddonBoards[index].name : kInvalidIndex;
}

const char* ZarnUid::AddonBoardList::getNodeName(Index index)
{
    return index < kAddonBoardCount ? kAddonBoards[index].nodeName : kInvalidIndex;
}

ZarnUid::ZarnUid()
    // The bus's open result is not judged: a bus that did not open fails
    // every transfer, and the record then counts as not valid.
    : bus_(bxr::Platform::get().i2cBus(kBusPath)),
      // Speed 0: the chip's 400 kHz.
      eeprom_(bus_, kEepromAddress, Eeprom24xx::type24xx512, 0),
      uid_(&eeprom_)
{}

ZarnUid::~ZarnUid()
{
    if (ControllerIdentityInterface::instance == this) {
        ControllerIdentityInterface::instance = nullptr;
    }
    if (const std::shared_ptr<Bx3Node> root = root_.lock()) {
        for (const std::shared_ptr<Property>& mirror : rootMirrors_) {
            root->removeProperty(mirror);
        }
    }
    if (const std::shared_ptr<Bx3Node> management = management_.lock()) {
        management->removeChildNode(branch_);
    }
    if (instance_ == this) {
        instance_ = nullptr;
    }
}

bool ZarnUid::init()
{
    Os::System::verify(instance_ == nullptr, "ZarnUid has been already initialized!");
    instance_ = new ZarnUid();
    instance_->checkMacAddress();
    const bool built = instance_->buildBranch();
    ControllerIdentityInterface::instance = instance_;
    return built;
}

ZarnUid* ZarnUid::getInstance()
{
    Os::System::verify(instance_ != nullptr, "ZarnUid must be initialized before use!");
    return instance_;
}

void ZarnUid::destroy()
{
    delete instance_;
}

void ZarnUid::setPackageNodeFactory(PackageNodeFactory* factory)
{
    packageNodeFactory_ = factory;
}

std::string ZarnUid::getProductName() const
{
    return kProductName;
}

std::string ZarnUid::getSerialNumberAsString() const
{
    Uid2::SerialNumber serial;
    {
        std::lock_guard<std::mutex> guard(recordLock_);
        // Unreadable or invalid: the serial stays empty, the answer for both.
        uid_.getSerialNumber(&serial).ignoreErrorCheck();
    }
    char text[32];
    serial.getAsString(text, sizeof(text));
    return text;
}

void ZarnUid::checkMacAddress()
{
    const std::string text =
        Cpu::getMacAddress(kMacInterface, bxr::SystemRoot::resolve(kUserNamespace).c_str());
    unsigned char wanted[Uid2::MacAddressInterface::kSize];
    // The reader's answer for an interface it could not read is no address.
    static const unsigned char kNone[Uid2::MacAddressInterface::kSize] = {};
    if (!parseMacAddress(text, wanted) || std::memcmp(wanted, kNone, sizeof(kNone)) == 0) {
        return;
    }
    // The bytes as stored, whether or not the record is valid; a field that
    // cannot be read would not take a write either.
    RandomAccessStorageStructureAccessor<Uid2::Uid::UidStruct> head(&eeprom_);
    Uid2::Uid::UidStruct::MacAddress stored{};
    std::lock_guard<std::mutex> guard(recordLock_);
    if (head.getMember(&Uid2::Uid::UidStruct::macAddress, &stored).hasError() ||
        std::memcmp(stored.address, wanted, sizeof(wanted)) == 0) {
        return;
    }
    Uid2::MacAddress address;
    address.setRaw(wanted).ignoreErrorCheck();  // a copy in memory: never fails
    const ErrorCode written = uid_.setMacAddress(&address);
    // Start-up goes on with the old MAC; without this line nobody learns why.
    if (written.hasError()) {
        CpuLog::getLog()->log(Log::Warning, kLogTag, written.getValue(),
                              "MAC address of EEPROM 0x%02X on %s cannot be written",
                              kEepromAddress, kBusPath);
    }
}

bool ZarnUid::buildBranch()
{
    std::lock_guard<std::mutex> guard(recordLock_);
    if (!isRecordValid()) {
        return false;
    }
    ZarnNodeStructure* skeleton = ZarnNodeStructure::getInstance();
    const std::shared_ptr<Bx3Node> management = skeleton->getManagementNode();
    Uid2::NodeTreeCreator creator(&uid_, kProductName);
    Uid2::EolTestNodeOptionHandler eolTest;
    Uid2::AddonBoardNodeOptionHandler<AddonBoardList> addonBoards;
    // Refused only for a handler added twice; the build itself always succeeds.
    creator.addOptionHandler(&eolTest).ignoreErrorCheck();
    creator.addOptionHandler(&addonBoards).ignoreErrorCheck();
    creator.build(management).ignoreErrorCheck();

    branch_ = management->getChildNode(Uid2::UidNode::kName);
    management_ = management;
    if (!branch_) {
        return false;
    }
    addPackageNode(branch_);
    const std::shared_ptr<Bx3Node> root = skeleton->getRootNode();
    root_ = root;
    for (const char* name : kRootMirrors) {
        addUidPropertyToRoot(branch_, name);
    }
    return true;
}

bool ZarnUid::isRecordValid() const
{
    Uid2::Uid::StorageValidity validity = Uid2::Uid::notChecked;
    const ErrorCode checked = uid_.checkUidValidity(&validity);
    if (!checked.hasError() && validity == Uid2::Uid::valid) {
        return true;
    }
    // Without this line a controller that lost its identity (no UID branch,
    // no DNS-SD part number) looks like one that never had one. Said once:
    // the branch is built once, at start-up.
    if (checked.hasError()) {
        CpuLog::getLog()->log(Log::Warning, kLogTag, checked.getValue(),
                              "Identity record of EEPROM 0x%02X on %s cannot be read",
                              kEepromAddress, kBusPath);
    } else {
        CpuLog::getLog()->log(Log::Warning, kLogTag, 0,
                              "Identity record of EEPROM 0x%02X on %s is not valid: %s",
                              kEepromAddress, kBusPath, uid_.describeFaults().c_str());
    }
    return false;
}

void ZarnUid::addPackageNode(const std::shared_ptr<Bx3Node>& uidNode)
{
    if (packageNodeFactory_ != nullptr) {
        packageNodeFactory_->createPackageNode(bxr::SystemRoot::resolve(kPackageDescription),
                                               uidNode);
    } else {
        uidNode->addChildNode(std::make_shared<Bx3Node>(kPackageNodeName));
    }
}

void ZarnUid::addUidPropertyToRoot(const std::shared_ptr<Bx3Node>& uidNode, const char* name)
{
    const std::shared_ptr<Property> target = uidNode->getPropertyPointer(name);
    const std::shared_ptr<Bx3Node> root = root_.lock();
    if (!target || !root) {
        return;
    }
    auto mirror = std::make_shared<SymlinkProperty>(name, target);
    root->addProperty(mirror);
    rootMirrors_.push_back(mirror);
}
