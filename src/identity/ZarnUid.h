#pragma once

#include "identity/uid2/Uid.h"
#include "protocol/ControllerIdentityInterface.h"
#include "runtime/hw/Eeprom24xx.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Bx3Node;
class I2cBus;
class Property;

// The controller's own identity: the UID2 record in the EEPROM of its main
// board (0xA0 on "/dev/i2c-2", a 24xx512). Created once early in set-up, it
// makes the record's MAC follow the user interface's, shows a valid record
// as /MANAGEMENT/UID (with MACADDRESS, EOLTEST, ADDON and PACKAGE) and
// mirrors four of its texts at the root, and registers itself as the
// identity the USB gadget introduces itself with.
//
// The record is read on the platform's one "/dev/i2c-2" bus object, so the
// bus lock covers every transfer on that bus. Record reads after init take
// the object's own lock, so any thread may ask for the serial number.
class ZarnUid : public ControllerIdentityInterface
{
public:
    static constexpr const char* kProductName = "ZARN-QD24K";
    static constexpr const char* kBusPath = "/dev/i2c-2";
    static constexpr uint8_t kEepromAddress = 0xA0;
    // The record's MAC follows this interface of the user network.
    static constexpr const char* kMacInterface = "eth0";
    static constexpr const char* kUserNamespace = "/var/run/netns/user";
    static constexpr const char* kPackageDescription = "/var/ioBoardFirmwares/version.xml";
    static constexpr const char* kPackageNodeName = "PACKAGE";
    static constexpr const char* kLogTag = "HW";

    // Which board each entry of the add-on option (option 1) stands for.
    class AddonBoardList
    {
    public:
        enum Index : unsigned char {
            cecu = 0,
            cib = 1,
            zrCpHalf1 = 2,
            zrCpHalf2 = 3,
            zrCpHalf3 = 4,
            reserved = 5,
            powerCombiner = 6,
            poePowerDistributor1 = 7,
            poePowerDistributor2 = 8,
        };
        // "InvalidValue" for an index outside the list.
        static const char* getName(Index index);
        static const char* getNodeName(Index index);
    };

    // Adds the node "PACKAGE" of the installed firmware package under the
    // UID node, from the package description at the given path (resolved
    // under the system root). Filled in by the composition root; without one
    // an empty PACKAGE node is added, as for a missing description.
    class PackageNodeFactory
    {
    public:
        virtual ~PackageNodeFactory() = default;
        virtual void createPackageNode(const std::string& descriptionPath,
                                       const std::shared_ptr<Bx3Node>& uidNode) = 0;
    };

    // Creates the identity (a second call stops the process): the MAC rule,
    // then the branch and the root mirrors when the record is valid. True
    // when the branch was built; the set-ups go on either way.
    static bool init();
    // Stops the process before init.
    static ZarnUid* getInstance();
    // Deletes the identity when there is one (the applications' end; a clean
    // start for tests).
    static void destroy();
    // Not owned; installed before init, null removes it.
    static void setPackageNodeFactory(PackageNodeFactory* factory);

    // Takes the branch and the mirrors out of the tree and the identity out
    // of the registration.
    ~ZarnUid() override;
    ZarnUid(const ZarnUid&) = delete;
    ZarnUid& operator=(const ZarnUid&) = delete;

    const Uid2::Uid* getUid() const { return &uid_; }
    std::string getProductName() const override;
    // Read from the EEPROM at each call; empty when the record is not valid
    // or cannot be read.
    std::string getSerialNumberAsString() const override;

private:
    ZarnUid();

    // The record's MAC bytes become the interface's when they differ. An
    // interface that cannot be read changes nothing, and the stored bytes are
    // compared whatever the record's validity, so a blank record is written
    // once, not at every start.
    void checkMacAddress();
    bool buildBranch();
    // Whether the record is valid; a Warning naming the EEPROM and what is
    // wrong with the record when not.
    bool isRecordValid() const;
    void addPackageNode(const std::shared_ptr<Bx3Node>& uidNode);
    void addUidPropertyToRoot(const std::shared_ptr<Bx3Node>& uidNode, const char* name);

    static ZarnUid* instance_;
    static PackageNodeFactory* packageNodeFactory_;

    I2cBus* bus_;
    Eeprom24xx eeprom_;
    Uid2::Uid uid_;
    mutable std::mutex recordLock_;
    // What init put into the tree, taken out again by the destructor.
    std::weak_ptr<Bx3Node> management_;
    std::weak_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> branch_;
    std::vector<std::shared_ptr<Property>> rootMirrors_;
};
