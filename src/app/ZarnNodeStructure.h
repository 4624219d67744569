#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"

#include <memory>

class BuzzerNode;
class SystemNode;
class ZarnCecuLcdNode;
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
    // the process.
    static bool init();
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
    // A plain node until the health subsystem supplies its own.
    std::shared_ptr<Bx3Node> getHealthNode() const { return health_; }
    std::shared_ptr<ZarnSecurityNode> getSecurityNode() const { return security_; }

    // Whether the beeper sounds once during set-up.
    bool buzzerOnStartup();

    // The system nodes of the frame's modules, late in the matrix set-up;
    // true. Only the controller module's node exists so far: the
    // motherboard's waits for the crosspoint subsystem. The four-slot set-up
    // calls it too, and that frame has no power combiner: the matrix set-up
    // adds it with initPowerNode.
    bool initRemainingNodes();
    // /SYS/CECU with LCD (its settings loaded) and BUZZER; 0.
    int initCecuNode();
    // /SYS/POWERCOMBINER with POWERDRAWER1 and POWERDRAWER2, plain nodes that
    // the power-drawer views fill; 0.
    int initPowerNode();

private:
    ZarnNodeStructure();
    void build();

    static ZarnNodeStructure* instance;

    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> management_;
    std::shared_ptr<PropertyDatabaseContainer<PropertyBool>> buzzerOnStartup_;
    std::shared_ptr<SystemNode> system_;
    std::shared_ptr<Bx3Node> health_;
    std::shared_ptr<ZarnSecurityNode> security_;
    std::shared_ptr<Bx3Node> cecu_;
    std::shared_ptr<ZarnCecuLcdNode> lcd_;
    std::shared_ptr<BuzzerNode> buzzer_;
    std::shared_ptr<Bx3Node> powerCombiner_;
};
