#include "frontpanel/panel/FrontPanelObjects.h"

#include "frontpanel/panel/ControlLockFilter.h"
#include "frontpanel/panel/ControlPanelHandler.h"
#include "frontpanel/panel/CrosspointManager.h"
#include "frontpanel/panel/FrontLogic.h"
#include "frontpanel/panel/FrontPanelStateManager.h"
#include "frontpanel/panel/OperationStateManager.h"
#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/RotaryEncoderHandler.h"
#include "frontpanel/panel/UpgradeStateManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/widgets/NavigationManager.h"

namespace {
std::unique_ptr<ControlPanelHandler> openPanel(int index)
{
    return std::make_unique<ControlPanelHandler>(
        QString::fromLatin1(FrontPanelObjects::kPanelPaths[static_cast<size_t>(index)]),
        FrontPanelObjects::kKeyOffsetPerPanel * index);
}
}  // namespace

FrontPanelObjects::FrontPanelObjects()
    : encoder_(std::make_unique<RotaryEncoderHandler>(QString::fromLatin1(kEncoderPath))),
      panels_{openPanel(0), openPanel(1), openPanel(2)},
      bx3_(Bx3Manager::instance()),
      variants_(VariantManager::instance()),
      presets_(PresetManager::instance()),
      crosspoint_(std::make_unique<CrosspointManager>()),
      upgrade_(std::make_unique<UpgradeStateManager>()),
      operation_(std::make_unique<OperationStateManager>()),
      panelState_(std::make_unique<FrontPanelStateManager>()),
      frontLogic_(std::make_unique<FrontLogic>(
          FrontLogic::Panels{panels_[0].get(), panels_[1].get(), panels_[2].get()})),
      lockFilter_(std::make_unique<ControlLockFilter>(frontLogic_.get()))
{}

FrontPanelObjects::~FrontPanelObjects()
{
    PresetManager::destroyInstance();
}

void FrontPanelObjects::connectSignals()
{
    // Receivers of one signal run in the order of these connections.
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, variants_,
                     &VariantManager::connectionStateChanged);
    // Before the overlays go: the top screen renews its subscriptions.
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, NavigationManager::instance(),
                     &NavigationManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, presets_,
                     &PresetManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, crosspoint(),
                     &CrosspointManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, upgrade(),
                     &UpgradeStateManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, operation(),
                     &OperationStateManager::connectionStateChanged);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, panelState(),
                     &FrontPanelStateManager::connectionStateChanged);
    connectFrontLogic();
}

void FrontPanelObjects::connectFrontLogic()
{
    FrontLogic* logic = frontLogic();
    ControlLockFilter* filter = lockFilter();
    QObject::connect(logic, &FrontLogic::connectCrosspoint, crosspoint(),
                     &CrosspointManager::connect);
    QObject::connect(logic, &FrontLogic::lockDestination, crosspoint(),
                     &CrosspointManager::lockDestination);
    QObject::connect(logic, &FrontLogic::unlockDestination, crosspoint(),
                     &CrosspointManager::unlockDestination);
    QObject::connect(logic, &FrontLogic::presetLoad, presets_,
                     &PresetManager::loadPresetByButtonNum);
    // Saves into the button's preset when there is one, else creates it.
    QObject::connect(logic, &FrontLogic::presetSave, presets_,
                     &PresetManager::savePresetByButtonNum);
    QObject::connect(filter, &ControlLockFilter::wakeUpAction, operation(),
                     &OperationStateManager::wakeUp);
    QObject::connect(logic, &FrontLogic::controlLockStatusChanged, panelState(),
                     &FrontPanelStateManager::setControlLock);
    QObject::connect(logic, &FrontLogic::autotakeModeChanged, panelState(),
                     &FrontPanelStateManager::setAutotakeMode);
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, logic,
                     &FrontLogic::connectionStatusChanged);
    QObject::connect(crosspoint(), &CrosspointManager::connectionChanged, logic,
                     &FrontLogic::crosspointStatusChanged);
    QObject::connect(crosspoint(), &CrosspointManager::lockStateChanged, logic,
                     &FrontLogic::destinationPortStatusChanged);
    QObject::connect(upgrade(), &UpgradeStateManager::upgradeStateChanged, logic,
                     &FrontLogic::upgradeStateChanged);
    QObject::connect(operation(), &OperationStateManager::operationStateChanged, logic,
                     &FrontLogic::operationStateChanged);
    QObject::connect(panelState(), &FrontPanelStateManager::controlLockStateChanged, logic,
                     &FrontLogic::onControlLockStatusChange);
    QObject::connect(panelState(), &FrontPanelStateManager::autotakeModeChanged, logic,
                     &FrontLogic::onAutotakeModeChange);
    // The filter hears every change after the front logic.
    QObject::connect(bx3_, &Bx3Manager::connectionStateChanged, filter,
                     &ControlLockFilter::connectionStatusChanged);
    QObject::connect(upgrade(), &UpgradeStateManager::upgradeStateChanged, filter,
                     &ControlLockFilter::upgradeStateChanged);
    QObject::connect(operation(), &OperationStateManager::operationStateChanged, filter,
                     &ControlLockFilter::operationStatusChanged);
    QObject::connect(panelState(), &FrontPanelStateManager::controlLockStateChanged, filter,
                     &ControlLockFilter::lockedStatusChanged);
}
