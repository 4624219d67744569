/*
 * Builds the front panel's objects, holds them together and wires their signals to each other. The
 * constructor opens the three panels, gives them to the front logic, and puts the lock filter in
 * front of that logic. Wiring is a separate step, because some ends of the connection table are
 * screens that the caller passes in. connectSignals walks the table, turns each end into an object
 * and looks up signal and slot by their text. Requests run from the front logic to the managers,
 * and the resulting states come back to it through other rows of the same table.
 */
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

#include <QDebug>
#include <QMetaMethod>

namespace {
// The index must be a valid position in kPanelPaths, since operator[] does not check it. It also
// scales the key offset: panel 0 gets 0, panel 1 gets kKeyOffsetPerPanel and panel 2 twice that,
// so each panel has its own offset.
std::unique_ptr<ControlPanelHandler> openPanel(int index)
{
    return std::make_unique<ControlPanelHandler>(
        QString::fromLatin1(FrontPanelObjects::kPanelPaths[static_cast<size_t>(index)]),
        FrontPanelObjects::kKeyOffsetPerPanel * index);
}
}  // namespace

// C++ initialises members in the order the class declares them, whatever the order of this list.
// The front logic takes raw pointers out of panels_, and the lock filter takes one out of
// frontLogic_, so the class has to declare panels_, then frontLogic_, then lockFilter_.
// Destruction runs in reverse, so those pointers stay valid as long as their holders exist.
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
{
    // Not a receiver of the connection's changes, so not in the table: the
    // buttons follow the frame as each identification tells it.
    QObject::connect(variants_, &VariantManager::variantIdentified, frontLogic_.get(), [this] {
        // Without a variant the front logic is not called and keeps the layout and port counts it
        // had. Having frontLogic_ as the context object ends this connection when the front logic
        // is destroyed, so the captured this is not used after that.
        if (const FrameVariant* frame = variants_->variant()) {
            frontLogic_->serveFrame(frame->layoutType, frame->sources, frame->destinations);
        }
    });
}

FrontPanelObjects::~FrontPanelObjects()
{
    // A destructor's body runs before the members are destroyed, so this call comes while the
    // front logic and the other owned objects still exist.
    PresetManager::destroyInstance();
}

// Row order is behaviour: Qt calls the slots of one signal in the order they were connected. On
// presetLoad, for example, the PresetManager acts before the pool hears of it, and a connection
// change reaches the managers before the front logic. Place a new row with regard to the others of
// the same signal.
const std::array<FrontPanelObjects::Connection, 43>& FrontPanelObjects::connectionTable()
{
    using E = End;
    // The size must equal the number of rows. A surplus row does not compile, but a missing one
    // does, and leaves an empty row at the end.
    static const std::array<Connection, 43> table = {{
        {E::Bx3Manager, "connectionStateChanged(bool)", E::PresetManager,
         "connectionStateChanged(bool)"},
        {E::FrontLogic, "presetLoad(int)", E::PresetManager, "loadPresetByButtonNum(int)"},
        // Saves into the button's preset when there is one, else creates it.
        {E::FrontLogic, "presetSave(int)", E::PresetManager, "savePresetByButtonNum(int)"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::VariantManager,
         "connectionStateChanged(bool)"},
        // Before the overlays go: the top screen renews its subscriptions.
        {E::Bx3Manager, "connectionStateChanged(bool)", E::NavigationManager,
         "connectionStateChanged(bool)"},
        {E::FrontLogic, "presetLoad(int)", E::Pool, "loadPresetTakePressed(int)"},
        {E::FrontLogic, "presetSave(int)", E::Pool, "savePresetTakePressed(int)"},
        {E::Bx3Manager, "timer30sElapsed()", E::Pool, "timer30sElapsed()"},
        {E::FrontLogic, "loadPresetTimeout()", E::Pool, "loadPresetTimeout()"},
        {E::FrontLogic, "savePresetTimeout()", E::Pool, "savePresetTimeout()"},
        {E::FrontLogic, "loadPresetLeaveMode()", E::Pool, "loadPresetLeaveMode()"},
        {E::FrontLogic, "savePresetLeaveMode()", E::Pool, "savePresetLeaveMode()"},
        {E::FrontLogic, "preselectAction(QString)", E::Pool, "preselectAction(QString)"},
        {E::FrontLogic, "loadPresetButtonPushed()", E::Pool, "loadPresetButtonPushed()"},
        {E::FrontLogic, "savePresetButtonPushed()", E::Pool, "savePresetButtonPushed()"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::Pool, "connectionStateChanged(bool)"},
        {E::ControlLockFilter, "lockedWarningAction()", E::Pool, "lockedWarningAction()"},
        {E::FrontLogic, "loadPresetNumberButtonPushed(int)", E::Pool,
         "loadPresetNumberButtonPushed(int)"},
        {E::FrontLogic, "savePresetNumberButtonPushed(int)", E::Pool,
         "savePresetNumberButtonPushed(int)"},
        {E::UpgradeStateManager, "upgradeStateChanged(bool,uint8_t)", E::Pool,
         "upgradeStateChanged(bool,uint8_t)"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::CrosspointManager,
         "connectionStateChanged(bool)"},
        {E::FrontLogic, "connectCrosspoint(QString)", E::CrosspointManager, "connect(QString)"},
        {E::FrontLogic, "lockDestination(QString)", E::CrosspointManager,
         "lockDestination(QString)"},
        {E::FrontLogic, "unlockDestination(QString)", E::CrosspointManager,
         "unlockDestination(QString)"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::UpgradeStateManager,
         "connectionStateChanged(bool)"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::OperationStateManager,
         "connectionStateChanged(bool)"},
        {E::ControlLockFilter, "wakeUpAction()", E::OperationStateManager, "wakeUp()"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::FrontPanelStateManager,
         "connectionStateChanged(bool)"},
        {E::FrontLogic, "controlLockStatusChanged(bool)", E::FrontPanelStateManager,
         "setControlLock(bool)"},
        {E::FrontLogic, "autotakeModeChanged(bool)", E::FrontPanelStateManager,
         "setAutotakeMode(bool)"},
        {E::Bx3Manager, "connectionStateChanged(bool)", E::FrontLogic,
         "connectionStatusChanged(bool)"},
        {E::CrosspointManager, "connectionChanged(QString)", E::FrontLogic,
         "crosspointStatusChanged(QString)"},
        {E::CrosspointManager, "lockStateChanged(QString)", E::FrontLogic,
         "destinationPortStatusChanged(QString)"},
        {E::UpgradeStateManager, "upgradeStateChanged(bool,uint8_t)", E::FrontLogic,
         "upgradeStateChanged(bool,uint8_t)"},
        {E::OperationStateManager, "operationStateChanged(bool)", E::FrontLogic,
         "operationStateChanged(bool)"},
        {E::FrontPanelStateManager, "controlLockStateChanged(bool)", E::FrontLogic,
         "onControlLockStatusChange(bool)"},
        {E::FrontPanelStateManager, "autotakeModeChanged(bool)", E::FrontLogic,
         "onAutotakeModeChange(bool)"},
        {E::LoadPresetList, "onShowChange(bool)", E::FrontLogic, "loadPresetMenuShowChange(bool)"},
        {E::SavePresetList, "onShowChange(bool)", E::FrontLogic, "savePresetMenuShowChange(bool)"},
        // The filter hears every change after the front logic.
        {E::Bx3Manager, "connectionStateChanged(bool)", E::ControlLockFilter,
         "connectionStatusChanged(bool)"},
        {E::UpgradeStateManager, "upgradeStateChanged(bool,uint8_t)", E::ControlLockFilter,
         "upgradeStateChanged(bool,uint8_t)"},
        {E::OperationStateManager, "operationStateChanged(bool)", E::ControlLockFilter,
         "operationStatusChanged(bool)"},
        {E::FrontPanelStateManager, "controlLockStateChanged(bool)", E::ControlLockFilter,
         "lockedStatusChanged(bool)"},
    }};
    return table;
}

// Gives null for a screen the caller left null; connectSignals relies on that to pass over its
// rows.
QObject* FrontPanelObjects::object(End end, const Screens& screens) const
{
    switch (end) {
        case End::Bx3Manager:
            return bx3_;
        case End::PresetManager:
            return presets_;
        case End::VariantManager:
            return variants_;
        case End::NavigationManager:
            // Asked for at wiring time, where the other singletons were fetched in the
            // constructor.
            return NavigationManager::instance();
        case End::Pool:
            return screens.pool;
        case End::CrosspointManager:
            return crosspoint();
        case End::UpgradeStateManager:
            return upgrade();
        case End::OperationStateManager:
            return operation();
        case End::FrontPanelStateManager:
            return panelState();
        case End::FrontLogic:
            return frontLogic();
        case End::ControlLockFilter:
            return lockFilter();
        case End::LoadPresetList:
            return screens.loadPresetList;
        case End::SavePresetList:
            return screens.savePresetList;
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new End lacks its case.
    return nullptr;
}

// Returns the number of connections made: 43 when every end exists and every signature resolves,
// or 26 when the pool (15 rows) and both preset lists (one row each) are null. Call it once per
// set of objects, since a second call would connect the same pairs again and each slot would then
// run twice per signal.
int FrontPanelObjects::connectSignals(const Screens& screens)
{
    int made = 0;
    for (const Connection& row : connectionTable()) {
        QObject* sender = object(row.sender, screens);
        QObject* receiver = object(row.receiver, screens);
        // An absent end is an accepted case, so the row is neither counted nor reported.
        if (sender == nullptr || receiver == nullptr) {
            continue;
        }
        const QMetaObject* from = sender->metaObject();
        const QMetaObject* to = receiver->metaObject();
        // The lookup compares text, so the table needs Qt's normalised signatures: no spaces, and
        // QString for a const QString& parameter. An unknown signature gives index -1 and an
        // invalid method, which makes the connect below fail.
        const QMetaMethod signal = from->method(from->indexOfSignal(row.signal));
        const QMetaMethod slot = to->method(to->indexOfSlot(row.slot));
        if (QObject::connect(sender, signal, receiver, slot)) {
            ++made;
        } else {
            // A misspelt row shows up only here at run time, not at compile time; the remaining
            // rows are still connected.
            qWarning() << "Cannot connect" << from->className() << row.signal << "to"
                       << to->className() << row.slot;
        }
    }
    return made;
}
