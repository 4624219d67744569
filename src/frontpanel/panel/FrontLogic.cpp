/*
 * Runs the panel's switching, locking and preset choices as a state machine fed by buttons and
 * timers. buttonEvent and the timeout handlers go through handleEvent, which deals with held
 * buttons and then passes the event to dispatchAutotake or dispatchNormal. Commands leave as
 * signals; currentSource_ and locked_ change only when a status slot reports it. A choice is
 * edited in the pending tables and compared with the shown tables, the copy taken when it began,
 * so that only what the operator changed is sent.
 */
#include "frontpanel/panel/FrontLogic.h"

#include "frontpanel/panel/BasicLayout.h"
#include "frontpanel/panel/FrameLayouts.h"

#include <QStringList>
#include <QtGlobal>

#include <algorithm>

namespace {
// How long a started choice waits for the next button before it is dropped.
constexpr int kIdleMs = 3000;
constexpr int kFlashMs = 100;
// How long TAKE or the panel lock button must stay down to ask for a mode change.
constexpr int kHoldMs = 1500;

PanelEvent internalEvent(int code)
{
    PanelEvent event;
    event.kind = PanelEvent::kInternal;
    event.code = code;
    return event;
}

// The kind is compared too, so a button whose key code equals an internal code cannot match.
bool isInternal(const PanelEvent& event, int code)
{
    return event.kind == PanelEvent::kInternal && event.code == code;
}

// The number after a status item's port letter ("I12" -> 12), 0 when there
// is none.
uint8_t sourceOfItem(const QString& item)
{
    if (item == QLatin1String("0")) {
        return 0;
    }
    // Index 0 is the port letter, so the digits start at 1: "I12" gives 1, then 12. The clamp at
    // each step keeps a long run of digits from overflowing the int, and an empty item gives 0.
    int number = 0;
    for (int i = 1; i < item.size() && item.at(i).isDigit(); ++i) {
        number = std::min(number * 10 + item.at(i).digitValue(), 0xFFFF);
    }
    return static_cast<uint8_t>(number);
}
}  // namespace

FrontLogic::FrontLogic(const Panels& panels, QObject* parent)
    : QObject(parent), panels_(panels), layout_(std::make_unique<BasicLayout>(panels[0]))
{
    // A port-less layout until createLayout: the slots need not ask.
    setPeriods(kIdleMs, kFlashMs, kHoldMs);
    // Each timer fires once per start, and starting it again while it runs begins its period anew;
    // the idle time therefore counts from the last button that restarted it.
    for (QTimer* timer :
         {&idleTimer_, &takeBlinkTimer_, &lockTimer_, &autotakeTimer_, &lockBlinkTimer_}) {
        timer->setSingleShot(true);
    }
    connect(&idleTimer_, &QTimer::timeout, this, &FrontLogic::idleTimeoutHandler);
    connect(&takeBlinkTimer_, &QTimer::timeout, this, &FrontLogic::takeBlinkTimeoutHandler);
    connect(&lockTimer_, &QTimer::timeout, this, &FrontLogic::lockTimeoutHandler);
    connect(&autotakeTimer_, &QTimer::timeout, this, &FrontLogic::autotakeTimeoutHandler);
    connect(&lockBlinkTimer_, &QTimer::timeout, this, &FrontLogic::lockBlinkTimeoutHandler);
}

FrontLogic::~FrontLogic() = default;

void FrontLogic::setPeriods(int idleMs, int flashMs, int holdMs)
{
    idleTimer_.setInterval(idleMs);
    takeBlinkTimer_.setInterval(flashMs);
    lockBlinkTimer_.setInterval(flashMs);
    lockTimer_.setInterval(holdMs);
    autotakeTimer_.setInterval(holdMs);
}

// Sets the port counts to all the layout has; serveFrame narrows them afterwards for a smaller
// frame.
void FrontLogic::createLayout(int frameType)
{
    layout_ = createFrameLayout(frameType, panels_);
    layoutType_ = frameType;
    destinationCount_ = layout_->destinationCount();
    sourceCount_ = layout_->sourceCount();
}

void FrontLogic::serveFrame(int frameType, int sources, int destinations)
{
    if (frameType != layoutType_) {
        // The old layout's LEDs go dark first: the new one may not hold them.
        layout_->clearPortLeds();
        createLayout(frameType);
    }
    // A frame never gets more ports than the layout has buttons for. The four-slot variant asks
    // for 4 and 4 on Frame24Layout's 24 and 24 and is served 4 and 4; the same call repeated then
    // returns early, without disturbing a choice in progress.
    const int served = std::min(sources, layout_->sourceCount());
    const int servedDestinations = std::min(destinations, layout_->destinationCount());
    if (served == sourceCount_ && servedDestinations == destinationCount_) {
        return;
    }
    layout_->clearPortLeds();
    sourceCount_ = served;
    destinationCount_ = servedDestinations;
    // What was chosen may be a port the frame lacks: the choice starts over.
    state_ = kIdle;
    selected_ = 0;
}

// The layout knows every button of its table, the frame perhaps fewer: with 4 sources served, the
// button of source 5 is no source key. The dispatchers rely on this to keep port numbers within
// the served range.
bool FrontLogic::isSourceKey(const PanelEvent& event) const
{
    return layout_->isSourcePressed(event) && layout_->sourceNumber(event) <= sourceCount_;
}

bool FrontLogic::isDestinationKey(const PanelEvent& event) const
{
    return layout_->isDestinationPressed(event) &&
           layout_->destinationNumber(event) <= destinationCount_;
}

void FrontLogic::buttonEvent(int key, bool pressed)
{
    PanelEvent event;
    event.kind = PanelEvent::kButton;
    event.code = key;
    event.value = pressed ? 1 : 0;
    handleEvent(event);
}

void FrontLogic::handleEvent(const PanelEvent& event)
{
    // Releasing the button before the hold period ends stops the timer, so a short press changes
    // nothing.
    if (layout_->isControlLockPressed(event)) {
        lockTimer_.start();
    } else if (layout_->isControlLockReleased(event)) {
        lockTimer_.stop();
    }
    if (isInternal(event, kControlLockHeld)) {
        // Only asks for the opposite state; controlLocked_ itself changes in
        // onControlLockStatusChange.
        emit controlLockStatusChanged(!controlLocked_);
    }
    // The press is also dispatched below, so TAKE does its normal work at once, whether or not it
    // turns out to be held.
    if (layout_->isTakePressed(event)) {
        autotakeTimer_.start();
    } else if (layout_->isTakeReleased(event)) {
        autotakeTimer_.stop();
    }
    if (isInternal(event, kTakeHeld)) {
        emit autotakeModeChanged(!autotake_);
    }
    if (autotake_) {
        dispatchAutotake(event);
    } else {
        dispatchNormal(event);
    }
}

void FrontLogic::dispatchNormal(const PanelEvent& event)
{
    // The flash ends are handled in this mode only. In autotake no row matches them, which keeps
    // the TAKE LED lit there as the sign of the mode.
    if (isInternal(event, kLockFlashEnd)) {
        layout_->setLockLed(0);
    }
    if (isInternal(event, kTakeFlashEnd)) {
        layout_->setTakeLed(0);
    }
    // LOCK starts lock editing from every state, and a second press starts it over. The switch
    // then runs the rows of the state just entered, none of which matches the LOCK button or the
    // idle timeout.
    if (layout_->isLockPressed(event)) {
        enterLockEdit();
    } else if (isInternal(event, kIdleTimeout)) {
        goIdle();
    }
    // Read once: the rows of one state must not see the state a row of it
    // enters.
    switch (state_) {
        case kIdle:
            dispatchIdle(event);
            break;
        case kSourceSelected:
            dispatchSourceSelected(event);
            break;
        case kDestinationSelected:
            dispatchDestinationSelected(event);
            break;
        case kLockEdit:
            dispatchLockEdit(event);
            break;
        default:
            goIdle();
            break;
    }
}

void FrontLogic::dispatchIdle(const PanelEvent& event)
{
    if (isSourceKey(event)) {
        const int n = layout_->sourceNumber(event);
        announcePresetNumber(n);
        selectSource(n);
    }
    if (isDestinationKey(event)) {
        leavePresetModes();
        selectDestination(layout_->destinationNumber(event));
    }
    // A preset screen was asked for: without a further button the idle timeout will report the
    // preset timeouts.
    if (handlePresetButtons(event)) {
        idleTimer_.start();
    }
}

void FrontLogic::dispatchSourceSelected(const PanelEvent& event)
{
    if (isSourceKey(event)) {
        const int n = layout_->sourceNumber(event);
        // A second press of the chosen source asks for it on all unlocked destinations. In a
        // preset mode the number means a preset, so the press merely selects it again.
        if (n == selected_ && !presetModeOn()) {
            preselectAll();
        } else {
            layout_->clearPortLeds();
            // Choosing again copies the tables afresh, which discards destinations toggled for the
            // previous source.
            selectSource(n);
            announcePresetNumber(n);
        }
    }
    if (handlePresetButtons(event)) {
        goIdle();
    }
    if (isDestinationKey(event)) {
        toggleDestination(layout_->destinationNumber(event));
    }
    // What TAKE does depends on the mode: with source button 7 chosen it saves preset 7, loads
    // preset 7, or sends the toggled destinations.
    if (layout_->isTakePressed(event)) {
        if (savePresetMode_) {
            requestPresetSave(selected_);
            leavePresetModes();
        } else if (loadPresetMode_) {
            requestPresetLoad(selected_);
            leavePresetModes();
        } else {
            take(selected_);
        }
        flashTake();
        goIdle();
    }
}

// This state only displays a destination: TAKE sends nothing and just returns to idle, while a
// source button starts a switching choice.
void FrontLogic::dispatchDestinationSelected(const PanelEvent& event)
{
    if (isSourceKey(event)) {
        layout_->clearPortLeds();
        selectSource(layout_->sourceNumber(event));
    }
    if (isDestinationKey(event)) {
        layout_->clearPortLeds();
        selectDestination(layout_->destinationNumber(event));
    }
    if (layout_->isTakePressed(event)) {
        goIdle();
    }
    if (handlePresetButtons(event)) {
        goIdle();
    }
}

void FrontLogic::dispatchLockEdit(const PanelEvent& event)
{
    if (isDestinationKey(event)) {
        togglePendingLock(layout_->destinationNumber(event));
    }
    if (handlePresetButtons(event)) {
        goIdle();
    }
    // Only TAKE sends the edited locks. Leaving by the idle timeout or a preset button drops them,
    // since the next edit copies the tables anew.
    if (layout_->isTakePressed(event)) {
        applyLocks();
        flashTake();
        goIdle();
    }
}

// Acts on each press without waiting for TAKE. Here selected_ is a destination, where the normal
// mode may hold a source in it, and state_ is not consulted.
void FrontLogic::dispatchAutotake(const PanelEvent& event)
{
    // Selected_ can be 0 after serveFrame has narrowed the frame; the check keeps it from being
    // used as a table index.
    const bool selectedValid = selected_ >= 1 && selected_ <= destinationCount_;
    if (layout_->isLockPressed(event) && selectedValid) {
        pendingLock_ = locked_;
        shownLock_ = locked_;
        // Only this entry differs from the copy, so applyLocks sends a single item: an unlocked
        // destination 5 gives "O5;" to lock.
        entry(pendingLock_, selected_) = entry(pendingLock_, selected_) != 0 ? 0 : 1;
        applyLocks();
    }
    if (handlePresetButtons(event)) {
        layout_->clearPortLeds();
    }
    if (isDestinationKey(event)) {
        if (presetModeOn()) {
            leavePresetModes();
        }
        layout_->clearPortLeds();
        selected_ = layout_->destinationNumber(event);
        showDestination(selected_);
    }
    if (!isSourceKey(event)) {
        return;
    }
    const int n = layout_->sourceNumber(event);
    if (loadPresetMode_) {
        requestPresetLoad(n);
        leavePresetModes();
    } else if (savePresetMode_) {
        requestPresetSave(n);
        leavePresetModes();
    } else if (selectedValid) {
        pendingSource_ = currentSource_;
        shownSource_ = currentSource_;
        if (entry(locked_, selected_) != 0) {
            return;
        }
        uint8_t& pending = entry(pendingSource_, selected_);
        // Pressing the source that already feeds the destination disconnects it. With destination
        // 4 fed by source 2, button 2 leaves 0 pending and take sends "I2xO4;"; button 3 sends
        // "I3:-O4;".
        pending = entry(currentSource_, selected_) == n ? 0 : static_cast<uint8_t>(n);
        take(n);
    }
}

void FrontLogic::emitPresetTimeouts()
{
    if (loadPresetMode_) {
        emit loadPresetTimeout();
    }
    if (savePresetMode_) {
        emit savePresetTimeout();
    }
}

// Leaves the TAKE LED alone, so a flash started just before still runs its full time.
void FrontLogic::goIdle()
{
    layout_->clearPortLeds();
    layout_->setLockLed(0);
    state_ = kIdle;
    // The modes stay on until the preset screen reports that it closed.
    emitPresetTimeouts();
    emit preselectAction(QStringLiteral("idle"));
}

void FrontLogic::selectSource(int n)
{
    // Both copies start equal; take treats an entry in which they still agree as untouched.
    pendingSource_ = currentSource_;
    shownSource_ = currentSource_;
    selected_ = n;
    layout_->setSourceLed(n, 1);
    // In a preset mode n is a preset number, so which destinations source n feeds is not shown.
    if (!presetModeOn()) {
        for (int d = 1; d <= destinationCount_; ++d) {
            layout_->setDestinationLed(d, entry(currentSource_, d) == n ? 1 : 0);
        }
    }
    idleTimer_.start();
    state_ = kSourceSelected;
    emit preselectAction(QStringLiteral("selected source"));
}

void FrontLogic::showDestination(int d)
{
    layout_->setDestinationLed(d, 1);
    const int source = entry(currentSource_, d);
    // A source of 0 means that nothing feeds the destination, so there is no source LED to light.
    if (source != 0) {
        layout_->setSourceLed(source, 1);
    }
    layout_->setLockLed(entry(locked_, d));
    emit preselectAction(QStringLiteral("selected destination"));
}

void FrontLogic::selectDestination(int d)
{
    selected_ = d;
    showDestination(d);
    idleTimer_.start();
    state_ = kDestinationSelected;
}

void FrontLogic::toggleDestination(int d)
{
    idleTimer_.start();
    // A locked destination cannot be toggled; a short flash of the LOCK LED answers the press.
    if (entry(locked_, d) != 0) {
        layout_->setLockLed(1);
        lockBlinkTimer_.start();
        return;
    }
    // Take source 2 as chosen. Destination 4, already fed by 2, has 2 pending, so a press makes it
    // 0 and TAKE will disconnect it. Destination 5, fed by 1, gets 2 pending at the first press
    // and goes back to 1 at the second, which take skips.
    uint8_t& pending = entry(pendingSource_, d);
    const uint8_t shown = entry(shownSource_, d);
    if (pending == selected_) {
        // Deselected: disconnect at TAKE only where the chosen source fed d
        // when it was chosen (the LED showed it); a destination the operator
        // selected himself is left alone again, whatever fed it meanwhile.
        pending = shown == selected_ ? 0 : shown;
        layout_->setDestinationLed(d, 0);
        emit preselectAction(QStringLiteral("deselected destination"));
        return;
    }
    // On steadily where the source already feeds the destination, second indication where TAKE has
    // yet to switch it.
    layout_->setDestinationLed(d, entry(currentSource_, d) == selected_ ? 1 : 2);
    pending = static_cast<uint8_t>(selected_);
    emit preselectAction(QStringLiteral("selected destination"));
}

void FrontLogic::preselectAll()
{
    for (int d = 1; d <= destinationCount_; ++d) {
        if (entry(locked_, d) != 0) {
            continue;
        }
        entry(pendingSource_, d) = static_cast<uint8_t>(selected_);
        if (entry(currentSource_, d) != selected_) {
            layout_->setDestinationLed(d, 2);
        }
    }
    idleTimer_.start();
}

// Builds one text with an item for each destination to change. Source is the chosen one, and the
// only one a disconnect may name: if another source has come to feed the destination meanwhile, a
// pending 0 yields no item.
void FrontLogic::take(int source)
{
    QString text;
    for (int d = 1; d <= destinationCount_; ++d) {
        const uint8_t pending = entry(pendingSource_, d);
        const uint8_t current = entry(currentSource_, d);
        // Left alone, or locked by another controller since: not ours to
        // switch. What already is as asked needs no item.
        if (pending == entry(shownSource_, d) || entry(locked_, d) != 0) {
            continue;
        }
        if (pending != 0 && pending != current) {
            text += QStringLiteral("I%1:-O%2;").arg(pending).arg(d);
        } else if (pending == 0 && current == source) {
            text += QStringLiteral("I%1xO%2;").arg(source).arg(d);
        }
    }
    // An empty text goes out too: what it means is the daemon's concern.
    emit connectCrosspoint(text);
}

void FrontLogic::enterLockEdit()
{
    layout_->clearPortLeds();
    layout_->setLockLed(2);
    // The pending copy is edited and the shown copy stays as the starting point, while locked_
    // goes on following the reported status during the edit.
    pendingLock_ = locked_;
    shownLock_ = locked_;
    for (int d = 1; d <= destinationCount_; ++d) {
        if (entry(locked_, d) != 0) {
            layout_->setDestinationLed(d, 1);
        }
    }
    idleTimer_.start();
    state_ = kLockEdit;
}

void FrontLogic::togglePendingLock(int d)
{
    uint8_t& pending = entry(pendingLock_, d);
    if (pending == 0) {
        pending = 1;
        // On where the destination is locked already, second indication where the lock still
        // awaits TAKE.
        layout_->setDestinationLed(d, entry(locked_, d) != 0 ? 1 : 2);
    } else {
        pending = 0;
        layout_->setDestinationLed(d, 0);
    }
    idleTimer_.start();
}

// Lists the destinations to bring to value, 1 for locked and 0 for unlocked. Destination 5,
// unlocked and toggled once, has pending 1, shown 0 and locked 0, so it enters the list for 1;
// toggled twice it enters neither, and if it was locked meanwhile it is left out.
QString FrontLogic::lockList(uint8_t value) const
{
    QString list;
    for (int d = 1; d <= destinationCount_; ++d) {
        const size_t i = static_cast<size_t>(d - 1);
        // Toggled by the operator, and not so already.
        if (pendingLock_[i] == value && shownLock_[i] != value && locked_[i] != value) {
            list += QStringLiteral("O%1;").arg(d);
        }
    }
    return list;
}

// Unlike take, this sends nothing for an empty list.
void FrontLogic::applyLocks()
{
    const QString locks = lockList(1);
    const QString unlocks = lockList(0);
    if (!locks.isEmpty()) {
        emit lockDestination(locks);
    }
    if (!unlocks.isEmpty()) {
        emit unlockDestination(unlocks);
    }
}

// Emits no signal: a caller whose preset screen has to hear of it emits the leave signal itself.
void FrontLogic::leavePresetModes()
{
    loadPresetMode_ = false;
    savePresetMode_ = false;
    layout_->setLoadPresetLed(0);
    layout_->setSavePresetLed(0);
}

void FrontLogic::announcePresetNumber(int n)
{
    if (loadPresetMode_) {
        emit loadPresetNumberButtonPushed(n);
    }
    if (savePresetMode_) {
        emit savePresetNumberButtonPushed(n);
    }
}

void FrontLogic::requestPresetLoad(int n)
{
    qDebug("Load preset %d", n);
    emit presetLoad(n);
}

void FrontLogic::requestPresetSave(int n)
{
    qDebug("Save preset %d", n);
    emit presetSave(n);
}

// The LED goes off when the timer's kTakeFlashEnd event reaches dispatchNormal.
void FrontLogic::flashTake()
{
    layout_->setTakeLed(1);
    takeBlinkTimer_.start();
}

// Returns true only when a preset screen was asked to open. The mode is not set here but by the
// menu show slots; pressing the button of an active mode ends it and returns false, so the callers
// do not treat it as an opening.
bool FrontLogic::handlePresetButtons(const PanelEvent& event)
{
    if (layout_->isLoadPresetPressed(event)) {
        if (!loadPresetMode_) {
            emit loadPresetButtonPushed();
            return true;
        }
        // The modes go off before the signal, so a receiver that calls back finds them already
        // ended.
        leavePresetModes();
        emit loadPresetLeaveMode();
        return false;
    }
    if (layout_->isSavePresetPressed(event)) {
        if (!savePresetMode_) {
            emit savePresetButtonPushed();
            return true;
        }
        leavePresetModes();
        emit savePresetLeaveMode();
        return false;
    }
    return false;
}

// The steady TAKE LED marks the mode, and destination 1 is selected so that a source button has a
// target at once.
void FrontLogic::enterAutotake()
{
    layout_->setTakeLed(1);
    selected_ = 1;
    showDestination(1);
}

// Standby and the upgrade bar took over the LEDs, so they are set again from the kept mode flags.
void FrontLogic::restoreAfterStandbyOrUpgrade()
{
    layout_->setControlLockLed(controlLocked_ ? 1 : 0);
    layout_->clearPortLeds();
    if (autotake_) {
        enterAutotake();
    } else {
        layout_->setTakeLed(0);
        layout_->setLockLed(0);
    }
}

void FrontLogic::crosspointStatusChanged(const QString& params)
{
    const QStringList parts = params.split(QLatin1Char(';'));
    // Items belong to destinations 1, 2, 3 and so on: "I2;0;I12" sets sources 2, 0 and 12. Surplus
    // items are ignored, and destinations without an item keep their last value.
    const int count = std::min(parts.size(), destinationCount_);
    for (int d = 1; d <= count; ++d) {
        entry(currentSource_, d) = sourceOfItem(parts.at(d - 1));
    }
    // Only autotake repaints at once. In the normal mode the LEDs belong to the choice in progress
    // and its shown copy stays as it was.
    if (autotake_ && selected_ >= 1 && selected_ <= destinationCount_) {
        const int feeding = entry(currentSource_, selected_);
        for (int s = 1; s <= sourceCount_; ++s) {
            layout_->setSourceLed(s, s == feeding ? 1 : 0);
        }
    }
}

void FrontLogic::destinationPortStatusChanged(const QString& params)
{
    const QStringList parts = params.split(QLatin1Char(';'));
    const int count = std::min(parts.size(), destinationCount_);
    for (int d = 1; d <= count; ++d) {
        const QString& item = parts.at(d - 1);
        // An item beginning with either letter counts as locked, any other, even an empty one, as
        // unlocked.
        const bool lockedNow =
            item.startsWith(QLatin1Char('L')) || item.startsWith(QLatin1Char('U'));
        entry(locked_, d) = lockedNow ? 1 : 0;
    }
    if (autotake_ && selected_ >= 1 && selected_ <= destinationCount_) {
        layout_->setLockLed(entry(locked_, selected_));
    }
}

void FrontLogic::connectionStatusChanged(bool connected)
{
    // Only the loss of the connection is handled: the LEDs go dark and the choice ends, while the
    // autotake and panel lock flags keep their values.
    if (connected) {
        return;
    }
    layout_->setControlLockLed(0);
    layout_->setTakeLed(0);
    layout_->clearPortLeds();
    layout_->setLockLed(0);
    state_ = kIdle;
    emitPresetTimeouts();
    emit preselectAction(QStringLiteral("idle"));
}

void FrontLogic::operationStateChanged(bool standby)
{
    if (standby) {
        layout_->setControlLockLed(0);
        layout_->setTakeLed(0);
        // Also reports the preset timeouts, so a preset mode still on at standby is announced as
        // timed out.
        goIdle();
        return;
    }
    restoreAfterStandbyOrUpgrade();
}

void FrontLogic::upgradeStateChanged(bool upgrading, uint8_t progress)
{
    if (!upgrading) {
        restoreAfterStandbyOrUpgrade();
        upgradeShown_ = false;
        return;
    }
    // The first report of an upgrade clears the panel and shows a bar of 1 whatever its progress;
    // later ones draw the reported count. On 24 and 24 ports a progress of 30 puts the head at
    // destination 6.
    if (upgradeShown_) {
        // The progress is the LED count itself, not scaled to the frame.
        layout_->showProgress(progress);
        return;
    }
    layout_->setControlLockLed(0);
    layout_->setTakeLed(0);
    goIdle();
    // Drawn after goIdle, which would otherwise clear the bar again.
    layout_->showProgress(1);
    upgradeShown_ = true;
}

void FrontLogic::onControlLockStatusChange(bool locked)
{
    controlLocked_ = locked;
    layout_->setControlLockLed(locked ? 1 : 0);
}

void FrontLogic::onAutotakeModeChange(bool autotake)
{
    autotake_ = autotake;
    // Cleared before the new mode shows anything, as the lit ports belong to the choice of the old
    // mode.
    layout_->clearPortLeds();
    if (autotake) {
        enterAutotake();
    } else {
        layout_->setTakeLed(0);
        layout_->setLockLed(0);
    }
}

// The two preset modes exclude each other: a report about one menu, shown or closed, turns the
// other mode and its LED off.
void FrontLogic::loadPresetMenuShowChange(bool isShown)
{
    loadPresetMode_ = isShown;
    savePresetMode_ = false;
    layout_->setLoadPresetLed(isShown ? 1 : 0);
    layout_->setSavePresetLed(0);
}

void FrontLogic::savePresetMenuShowChange(bool isShown)
{
    savePresetMode_ = isShown;
    loadPresetMode_ = false;
    layout_->setLoadPresetLed(0);
    layout_->setSavePresetLed(isShown ? 1 : 0);
}

// Timeouts take the same path as buttons, so the current mode decides what they do: in autotake no
// row matches the idle timeout and nothing is dropped.
void FrontLogic::idleTimeoutHandler()
{
    handleEvent(internalEvent(kIdleTimeout));
}

void FrontLogic::takeBlinkTimeoutHandler()
{
    handleEvent(internalEvent(kTakeFlashEnd));
}

// Reached only if the button was not released in time, as its release stops the timer.
void FrontLogic::lockTimeoutHandler()
{
    handleEvent(internalEvent(kControlLockHeld));
}

void FrontLogic::autotakeTimeoutHandler()
{
    handleEvent(internalEvent(kTakeHeld));
}

// Ends the flash that toggleDestination starts for a locked destination.
void FrontLogic::lockBlinkTimeoutHandler()
{
    handleEvent(internalEvent(kLockFlashEnd));
}
