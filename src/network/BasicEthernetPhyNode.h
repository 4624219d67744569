#pragma once

#include "network/BasicEthernetPhy.h"
#include "network/EthernetLinkHandlerThread.h"
#include "network/EthernetLinkStatus.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyText.h"

#include <cstdint>
#include <mutex>

class Log;

// The node of one Ethernet port with a PHY: Link, Speed and Duplexity as the
// link polling thread last reported them, a persisted user Text, and, when
// built changeable, the persisted Enabled and Mode settings that drive the
// PHY. Link, Speed, Duplexity, Enabled and Mode are computed when read; their
// stored values only detect changes.
//
// The persisted values are keyed by the node's path when init() runs, and
// keep that key for the node's life.
//
// Concurrency: the link status is written on the polling thread and read on
// the protocol thread, under statusMutex_, which is taken last (inside a
// property lock) and never held across a call out.
class BasicEthernetPhyNode : public Bx3Node,
                             public EthernetLinkHandlerThread::ChangeHandlerInterface
{
public:
    enum PhyMode : int {
        autoNegotiation = 0,
        halfDuplex10 = 1,
        fullDuplex10 = 2,
        halfDuplex100 = 3,
        fullDuplex100 = 4,
        fullDuplex1000 = 5,
    };
    static constexpr int kLastPhyMode = fullDuplex1000;
    static constexpr unsigned kTextLength = 64;
    static constexpr const char* kLogTag = "BasicEthPhy";

    // Counts every node built (wrapping after 255); names createNode's nodes.
    static uint8_t instanceCounter;
    // Where PHY failures are logged; null (the default) is the main log.
    static Log* log;

    class PropertyEnabled : public PropertyBool
    {
    public:
        explicit PropertyEnabled(BasicEthernetPhyNode* node);
        [[nodiscard]] Bx3ErrorCodes_t getValue(bool* value) override;
        [[nodiscard]] Bx3ErrorCodes_t setValue(bool value) override;
        using PropertyBool::getValue;

    private:
        BasicEthernetPhyNode* node_;
    };

    class PropertyMode : public PropertyInteger
    {
    public:
        explicit PropertyMode(BasicEthernetPhyNode* node);
        [[nodiscard]] Bx3ErrorCodes_t getValue(int* value) override;
        [[nodiscard]] Bx3ErrorCodes_t setValue(int value) override;
        using PropertyInteger::getValue;

    private:
        BasicEthernetPhyNode* node_;
    };

    class PropertyLink : public PropertyBool
    {
    public:
        explicit PropertyLink(BasicEthernetPhyNode* node);
        [[nodiscard]] Bx3ErrorCodes_t getValue(bool* value) override;
        using PropertyBool::getValue;

    private:
        BasicEthernetPhyNode* node_;
    };

    // Stores the raw speed in Mbit/s; shows 0 to 3.
    class PropertySpeed : public PropertyInteger
    {
    public:
        explicit PropertySpeed(BasicEthernetPhyNode* node);
        [[nodiscard]] Bx3ErrorCodes_t getValue(int* value) override;
        using PropertyInteger::getValue;

    private:
        BasicEthernetPhyNode* node_;
    };

    // Stores the raw duplex flag; shows 0 to 2.
    class PropertyDuplexity : public PropertyInteger
    {
    public:
        explicit PropertyDuplexity(BasicEthernetPhyNode* node);
        [[nodiscard]] Bx3ErrorCodes_t getValue(int* value) override;
        using PropertyInteger::getValue;

    private:
        BasicEthernetPhyNode* node_;
    };

    // No bus access, nothing loaded.
    BasicEthernetPhyNode(BasicEthernetPhy* phy, bool changeable, const char* name);
    ~BasicEthernetPhyNode() override;

    // A node named "Phy<n>", n the number of nodes built before it.
    static BasicEthernetPhyNode* createNode(BasicEthernetPhy* phy, bool changeable);

    // Once, after the node has its place in the tree: loads the settings
    // (falling back to the defaults) and the Text (falling back to the
    // node's name). Always 0.
    int init();
    void handleEthernetLinkStatusChange(EthernetLinkStatus* status) override;
    // The mode table applied to the PHY; the applied mode stays. A mode
    // outside the table asks nothing.
    [[nodiscard]] ErrorCode setPhyMode(PhyMode mode);
    // Enabled and auto-negotiation, when changeable. Always 0.
    int loadDefaultSettings();
    bool isPhyModeAndEnableChangable() const { return changeable_; }

    EthernetLinkStatus getLinkStatus() const;
    BasicEthernetPhy* getPhy() const { return phy_; }

protected:
    static Log* getLog();

private:
    [[nodiscard]] Bx3ErrorCodes_t factoryDefaults(ArgumentList* arguments, char* result,
                                                  unsigned int size);
    void saveSettings();

    BasicEthernetPhy* phy_;
    mutable std::mutex statusMutex_;
    EthernetLinkStatus linkStatus_;  // guarded by statusMutex_
    int appliedMode_ = autoNegotiation;
    bool changeable_;
    // Until the constructor is done, Enabled answers its stored value: the
    // persistence container reads its first text before the PHY may be
    // touched.
    bool constructed_ = false;
    PropertyDatabaseContainer<PropertyEnabled> enabled_;
    PropertyDatabaseContainer<PropertyMode> mode_;
    PropertyLink link_;
    PropertySpeed speed_;
    PropertyDuplexity duplexity_;
    PropertyDatabaseContainer<PropertyText> text_;
    ObjectMethod<BasicEthernetPhyNode> factoryDefaults_;
};
