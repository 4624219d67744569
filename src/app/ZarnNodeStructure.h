#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"

#include <memory>

class BuzzerNode;
class SystemNode;
class ZarnCecuLcdNode;
class ZarnModuleNodeFactory;
class ZarnSecurityNode;

// The fixed top of the daemon's protocol tree, handed to the protocol
// facade at start-up:
//   /SYS, /MANAGEMENT (LABEL first, then what later steps add), /HEALTH,
//   /SECURITY
// Every subsystem that hangs nodes into the tree reaches these through the
// one process-wide instance.
class ZarnNodeStructure
{
public:
    // Creates the instance and builds the top; true. A second call stops
    // the process. health: the /HEALTH node the health subsystem makes
    // (null: a plain node, for programs and tests without one).
    static bool init(std::shared_ptr<Bx3Node> health = nullptr);
    // Stops the process before init.
    static ZarnNodeStructure* getInstance();
    // Deletes the instance and with it the tree (the application's end; a
    // clean start for tests). Takes the root from the protocol facade.
    static void destroyInstance();

    virtual ~ZarnNodeStructure();
    ZarnNodeStructure(const ZarnNodeStructure&) = delete;
    ZarnNodeStructure& operator=(const ZarnNodeStructure&) = delete;

    std::shared_ptr<Bx3Node> getRootNode() const { return root_; }
    std::shared_ptr<SystemNode> getSystemNode() const { return system_; }
    std::shared_ptr<Bx3Node> getManagementNode() const { return management_; }
    std::shared_ptr<Bx3Node> getHealthNode() const { return health_; }
    std::shared_ptr<ZarnSecurityNode> getSecurityNode() const { return security_; }

    // Whether the beeper sounds once during set-up.
    bool buzzerOnStartup();

    // Where the module nodes' HEALTH and FANCONTROL nodes come from (not
    // owned; it outlives the remaining-node step). Without one the module
    // nodes are built without them.
    void setModuleNodeFactory(ZarnModuleNodeFactory* factory) { factory_ = factory; }

    // The system nodes of the frame's modules, late in the matrix set-up,
    // after the crosspoint start-up: HSMB and CECU; true. The four-slot
    // set-up calls it too, and that frame has no power combiner: the matrix
    // set-up adds it with initPowerNode.
    bool initRemainingNodes();
    // /SYS/HSMB with HEALTH and FANCONTROL (its values loaded).
    void initHsmbNode();
    // /SYS/CECU with HEALTH, LCD (its settings loaded) and BUZZER; 0.
    int initCecuNode();
    // /SYS/POWERCOMBINER with FANCONTROL and POWERDRAWER1 and POWERDRAWER2,
    // each with its tray's HEALTH node and Status, the mirror of its
    // PowerDrawerState; the power-drawer views fill the rest; 0.
    int initPowerNode();

private:
    explicit ZarnNodeStructure(std::shared_ptr<Bx3Node> health);
    void build();
    // A tray's node under POWERCOMBINER with its HEALTH node and Status.
    void addPowerDrawer(const char* name, bool trayOne);

    static ZarnNodeStructure* instance;

    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> management_;
    std::shared_ptr<PropertyDatabaseContainer<PropertyBool>> buzzerOnStartup_;
    std::shared_ptr<SystemNode> system_;
    std::shared_ptr<Bx3Node> health_;
    std::shared_ptr<ZarnSecurityNode> security_;
    ZarnModuleNodeFactory* factory_ = nullptr;
    std::shared_ptr<Bx3Node> hsmb_;
    std::shared_ptr<Bx3Node> hsmbHealth_;
    std::shared_ptr<Bx3Node> hsmbFanControl_;
    std::shared_ptr<Bx3Node> cecu_;
    std::shared_ptr<Bx3Node> cecuHealth_;
    std::shared_ptr<ZarnCecuLcdNode> lcd_;
    std::shared_ptr<BuzzerNode> buzzer_;
    std::shared_ptr<Bx3Node> powerCombiner_;
    std::shared_ptr<Bx3Node> powerTrayFanControl_;
    std::shared_ptr<Bx3Node> powerDrawers_[2];
    std::shared_ptr<Bx3Node> powerTrayHealth_[2];
};
