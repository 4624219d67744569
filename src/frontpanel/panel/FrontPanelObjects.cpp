#include "frontpanel/panel/FrontPanelObjects.h"

#include "frontpanel/panel/CrosspointManager.h"
#include "frontpanel/panel/FrontPanelStateManager.h"
#include "frontpanel/panel/OperationStateManager.h"
#include "frontpanel/panel/UpgradeStateManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"

FrontPanelObjects::FrontPanelObjects()
    : bx3_(Bx3Manager::instance()),
      variants_(VariantManager::instance()),
      crosspoint_(std::make_unique<CrosspointManager>()),
      upgrade_(std::make_unique<UpgradeStateManager>()),
      operation_(std::make_unique<OperationStateManager>()),
      panelState_(std::make_unique<FrontPanelStateManager>())
{}

FrontPanelObjects::~FrontPanelObjects() = default;

void FrontPanelObjects::connectSignals()
{
    // Receivers of one signal run in the order of these connections.
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, variants_,
                     &VariantManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, crosspoint(),
                     &CrosspointManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, upgrade(),
                     &UpgradeStateManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, operation(),
                     &OperationStateManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, panelState(),
                     &FrontPanelStateManager::connectionStateChanged);
}
