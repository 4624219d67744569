#pragma once

#include <memory>

class Bx3Manager;
class CrosspointManager;
class FrontPanelStateManager;
class OperationStateManager;
class UpgradeStateManager;
class VariantManager;

// The panel's process-wide objects, created in start-up order once the
// property table is filled, and wired so that a change of the connection
// reaches its receivers in a fixed order. The entry makes the connections
// before the first connection attempt, so every receiver hears the first
// connection.
class FrontPanelObjects
{
public:
    FrontPanelObjects();
    ~FrontPanelObjects();
    FrontPanelObjects(const FrontPanelObjects&) = delete;
    FrontPanelObjects& operator=(const FrontPanelObjects&) = delete;

    void connectSignals();

    Bx3Manager* bx3() const { return bx3_; }
    VariantManager* variants() const { return variants_; }
    CrosspointManager* crosspoint() const { return crosspoint_.get(); }
    UpgradeStateManager* upgrade() const { return upgrade_.get(); }
    OperationStateManager* operation() const { return operation_.get(); }
    FrontPanelStateManager* panelState() const { return panelState_.get(); }

private:
    Bx3Manager* bx3_;
    VariantManager* variants_;
    std::unique_ptr<CrosspointManager> crosspoint_;
    std::unique_ptr<UpgradeStateManager> upgrade_;
    std::unique_ptr<OperationStateManager> operation_;
    std::unique_ptr<FrontPanelStateManager> panelState_;
};
