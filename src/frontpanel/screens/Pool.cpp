/*
 * Runs the LCD's window and decides which system or preset screen lies on top. The constructor
 * shows only a starting text; createScreens() later builds the screens and covers it. From then on
 * the slots push and remove screens through NavigationManager, and two pending flags tell the
 * preset timeouts whether a question is still open. Device messages bypass that stack and appear
 * in a toast that a timer hides. Destruction empties the stack before the screens are deleted.
 */
#include "frontpanel/screens/Pool.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenEdidSaver.h"
#include "frontpanel/screens/ScreenEdidSwitcher.h"
#include "frontpanel/screens/ScreenEdidViewer.h"
#include "frontpanel/screens/ScreenFail.h"
#include "frontpanel/screens/ScreenLoadPreset.h"
#include "frontpanel/screens/ScreenPresetWarning.h"
#include "frontpanel/screens/ScreenReconnecting.h"
#include "frontpanel/screens/ScreenResetToFactoryDefaults.h"
#include "frontpanel/screens/ScreenRoot.h"
#include "frontpanel/screens/ScreenSavePreset.h"
#include "frontpanel/screens/ScreenSetDate.h"
#include "frontpanel/screens/ScreenSetIp.h"
#include "frontpanel/screens/ScreenSetTime.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/screens/ScreenWheel.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QNetworkInterface>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace {

constexpr int kLcdWidth = 320;
constexpr int kLcdHeight = 240;

constexpr const char* kStartingStyle =
    "*{ font-family: RobotoMedium; font-size: 19px; color: #FFFFFF}";
constexpr const char* kToastStyle =
    "*{ font-family: RobotoMedium; font-size: 19px; color: #FFFFFF; background-color: #2c2c2c; "
    "border: 1px solid #2d96e9}";
// Ten pixels short of the LCD on each side: a toast of the full 300x220 sits at x 10, y 10.
constexpr int kToastMaxWidth = 300;
constexpr int kToastMaxHeight = 220;
constexpr int kToastMinWidth = 100;

// The device's own web pages, named on the boot-failure screen.
constexpr const char* kLogFilesPage = "/support";
constexpr const char* kFirmwarePage = "/firmware";

Pool* thePool = nullptr;

}  // namespace

Pool* Pool::instance()
{
    if (thePool == nullptr) {
        thePool = new Pool();
        // Never reset: a window made after destroyInstance() needs no second registration, because
        // the routine deletes whatever thePool holds when it runs.
        static bool routineAdded = false;
        if (!routineAdded) {
            // A widget must go before the application object does.
            qAddPostRoutine(&Pool::destroyInstance);
            routineAdded = true;
        }
    }
    return thePool;
}

void Pool::destroyInstance()
{
    // The destructor sets thePool to null and deleting null does nothing, so the post routine may
    // run after an earlier call.
    delete thePool;
}

// Runs before the screens exist, so that the window has something to show at once. The layout
// centres the starting label alone; screens place themselves by their own geometry.
Pool::Pool() : MyWidget(nullptr, Qt::FramelessWindowHint)
{
    setGeometry(0, 0, kLcdWidth, kLcdHeight);
    startingLabel_ = new StyledLabel(this);
    StyledLabel* starting = startingLabel_;
    starting->setText(QStringLiteral("The matrix is about to start."));
    starting->setStyleSheet(QString::fromLatin1(kStartingStyle));
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(starting);
    row->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    show();
}

Pool::~Pool()
{
    if (thePool == this) {
        thePool = nullptr;
    }
    // The screens go with the window: none is revealed while they go.
    NavigationManager::instance()->reset();
    // Last made first: the menus go before the shared screens they open.
    // The screens go with the window, in the order they were made.
    screenChoose = nullptr;
    // The base class deletes the child screens after this body has run, so these pointers are null
    // before the first screen goes. They are not members of Pool; a screen added to
    // createSharedScreens() needs its line here too.
    screenSlider = nullptr;
    screenSetDate = nullptr;
    screenSetIp = nullptr;
    screenSetTime = nullptr;
    screenWheel = nullptr;
    screenEdidViewer = nullptr;
    screenEdidSwitcher = nullptr;
    screenEdidSaver = nullptr;
    screenResetToFactoryDefaults = nullptr;
    screenConfirmLoadPreset = nullptr;
    screenLoadPreset = nullptr;
    screenPresetWarning = nullptr;
    screenConfirmSavePreset = nullptr;
    screenSavePreset = nullptr;
}

void Pool::createSharedScreens()
{
    screenChoose = new ScreenChoose(this);
    screenSlider = new ScreenSlider(this);
    screenSetDate = new ScreenSetDate(this);
    screenSetIp = new ScreenSetIp(this);
    screenSetTime = new ScreenSetTime(this);
    screenWheel = new ScreenWheel(this);
    screenEdidViewer = new ScreenEdidViewer(this);
    screenEdidSwitcher = new ScreenEdidSwitcher(this);
    screenEdidSaver = new ScreenEdidSaver(this);
    screenResetToFactoryDefaults = new ScreenResetToFactoryDefaults(this);
    screenConfirmLoadPreset = new ScreenConfirmLoadPreset(this);
    screenLoadPreset = new ScreenLoadPreset(this);
    screenLoadPreset->setTitle(QStringLiteral("Load Preset"));
    screenPresetWarning = new ScreenPresetWarning(this);
    screenConfirmSavePreset = new ScreenConfirmSavePreset(this);
    screenSavePreset = new ScreenSavePreset(this);
    screenSavePreset->setTitle(QStringLiteral("Save Preset"));
}

// The toast never goes through NavigationManager: propertyChanged() shows it and the single-shot
// timer hides it.
void Pool::createToast()
{
    toast_ = new StyledLabel(this);
    toast_->setStyleSheet(QString::fromLatin1(kToastStyle));
    toast_->setAlignment(Qt::AlignCenter);
    toast_->setWordWrap(true);
    toast_->setContentsMargins(15, 10, 15, 10);
    toast_->setMaximumSize(kToastMaxWidth, kToastMaxHeight);
    toast_->setMinimumWidth(kToastMinWidth);
    toast_->hide();
    toastTimer_.setSingleShot(true);
    toastTimer_.setInterval(kToastMs);
    QObject::connect(&toastTimer_, &QTimer::timeout, toast_, &QWidget::hide);
}

void Pool::createScreens()
{
    createSharedScreens();
    reconnectingScreen_ = new ScreenReconnecting(this);
    reconnectingScreen_->setTitle(QStringLiteral("Restarting..."));
    reconnectingScreen_->setText(QStringLiteral("Please wait..."));
    failScreen_ = new ScreenFail(this);
    failScreen_->setTitle(QStringLiteral("Booting Failed"));
    // Filler address: timer30sElapsed() puts in the real one before it shows the screen.
    failScreen_->setText(addressHintFor(QStringLiteral("ip")));
    lockedWarning_ = new ScreenWarning(this, false, false);
    lockedWarning_->setTitle(QStringLiteral("Warning"));
    lockedWarning_->setText(QStringLiteral("Front panel is locked."));
    lockedTimer_.setSingleShot(true);
    lockedTimer_.setInterval(kLockedWarningMs);
    QObject::connect(&lockedTimer_, &QTimer::timeout, this,
                     [this] { NavigationManager::instance()->removeScreen(lockedWarning_); });
    upgradingScreen_ = new ScreenWarning(this, false, false);
    upgradingScreen_->setTitle(QStringLiteral("Upgrading boards..."));
    upgradingScreen_->setText(QStringLiteral("Please wait..."));
    // connectionStateChanged() derives the node to open and close from this property's path, and
    // propertyChanged() compares incoming paths with it.
    messageProperty_ = propLcdMessage;
    createToast();
    root_ = new ScreenRoot(this);
    root_->setTitle(QStringLiteral("Main Menu"));
    root_->showMe();
    // Pushed after the main menu, so that the menu is what appears when this screen is removed.
    reconnectingScreen_->showMe();
    // Covered from now on; gone from the LCD's texts too.
    startingLabel_->hide();
    QObject::connect(root_, &Screen::pendingEntriesFinished, this, &Pool::menuEntriesReady);
}

// An empty address gives the cable text. Otherwise the address goes in front of both page paths:
// "ip" yields ip/support and ip/firmware, each on an indented line of its own.
QString Pool::addressHintFor(const QString& address)
{
    if (address.isEmpty()) {
        return QString::fromLatin1(kNoAddressText);
    }
    const QString site = QStringLiteral("http://") + address;
    return QStringLiteral("Download log files:\n\t") + site + QString::fromLatin1(kLogFilesPage) +
           QStringLiteral("\nFirmware upgrade:\n\t") + site + QString::fromLatin1(kFirmwarePage);
}

// Reads the interfaces anew on each call, so a cable plugged in later is found by the next
// refresh. If no address qualifies, the result stays empty and addressHintFor() returns the cable
// text.
QString Pool::deviceAddressText()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    QString result;
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        // Both flags must be set; an interface that is up but not running is passed over.
        if ((interface.flags() & wanted) != wanted) {
            continue;
        }
        // The last address that qualifies wins.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && address != loopback) {
                result = address.toString();
                qDebug() << "Device address" << result;
            }
        }
    }
    return addressHintFor(result);
}

void Pool::menuEntriesReady()
{
    NavigationManager::instance()->removeScreen(reconnectingScreen_);
}

// A loss puts the reconnecting screen up. A connection takes it down only if no screen is still
// loading entries; otherwise it stays until menuEntriesReady() removes it.
void Pool::connectionStateChanged(bool connected)
{
    const QString node = bx3NodeOfPath(messageProperty_.readPath());
    if (!connected) {
        // Qualified, because QWidget has a close() of its own.
        Bx3Sink::close(node);
        reconnectingScreen_->showMe();
        return;
    }
    // The boot-failure screen is about to go, so its address needs no more refreshing. The 0 lets
    // timer30sElapsed() start a new timer.
    if (addressRefreshTimer_ != 0) {
        killTimer(addressRefreshTimer_);
        addressRefreshTimer_ = 0;
    }
    if (Screen::pendingScreenCount() == 0) {
        NavigationManager::instance()->removeScreen(reconnectingScreen_);
    }
    NavigationManager::instance()->removeScreen(failScreen_);
    Bx3Sink::open(node);
}

void Pool::timer30sElapsed()
{
    failScreen_->setText(deviceAddressText());
    NavigationManager::instance()->removeScreen(reconnectingScreen_);
    failScreen_->showMe();
    // A repeated call must not start a second timer: its id would overwrite the first, which
    // killTimer() could then no longer reach.
    if (addressRefreshTimer_ == 0) {
        addressRefreshTimer_ = startTimer(kAddressRefreshMs);
    }
}

void Pool::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == addressRefreshTimer_ && addressRefreshTimer_ != 0) {
        failScreen_->setText(deviceAddressText());
    }
}

// An empty value is ignored, so it does not take down a toast on show. A new message replaces the
// old one and starts the 3 seconds afresh.
void Pool::propertyChanged(const QString& path, const QString& value)
{
    if (path != messageProperty_.readPath() || value.isEmpty()) {
        return;
    }
    toastTimer_.start();
    toast_->setText(value);
    // The position depends on the size, so the label is fitted to its text first: 200 wide and 60
    // high, it goes to x 60, y 90.
    toast_->adjustSize();
    toast_->move((kLcdWidth - toast_->width()) / 2, (kLcdHeight - toast_->height()) / 2);
    // Screens are siblings of the toast and may lie above it by now.
    toast_->raise();
    toast_->show();
}

void Pool::lockedWarningAction()
{
    // The running timer is the mark that the warning is up. Another call then only extends it:
    // made after 2 seconds, it keeps the warning until second 5.
    if (lockedTimer_.isActive()) {
        lockedTimer_.start();
        return;
    }
    lockedWarning_->showMe();
    lockedTimer_.start();
}

void Pool::upgradeStateChanged(bool upgrading, uint8_t)
{
    if (upgrading) {
        upgradingScreen_->showMe();
    } else {
        NavigationManager::instance()->removeScreen(upgradingScreen_);
    }
}

void Pool::preselectAction(const QString&) {}

void Pool::factoryDefaultButtonPushed()
{
    screenResetToFactoryDefaults->showMe();
}

// The two question screens go before the list they were opened over, so the list is the last to
// leave.
void Pool::popLoadPresetScreens()
{
    NavigationManager* navigation = NavigationManager::instance();
    navigation->removeScreen(screenPresetWarning);
    navigation->removeScreen(screenConfirmLoadPreset);
    navigation->removeScreen(screenLoadPreset);
}

// Clears whatever save mode or an earlier number left on the stack, so that the list comes up with
// no question pending.
void Pool::loadPresetButtonPushed()
{
    NavigationManager* navigation = NavigationManager::instance();
    navigation->removeScreen(screenConfirmSavePreset);
    navigation->removeScreen(screenSavePreset);
    navigation->removeScreen(screenPresetWarning);
    navigation->removeScreen(screenConfirmLoadPreset);
    screenLoadPreset->showMe();
    loadPresetPending_ = false;
}

void Pool::loadPresetNumberButtonPushed(int button)
{
    loadPresetPending_ = true;
    const QString name = PresetManager::instance()->presetForButton(button);
    NavigationManager* navigation = NavigationManager::instance();
    // A button without a preset gets the warning, one with a preset the confirmation. The other of
    // the two is removed, since it may still be up from the number pressed before.
    if (name.isEmpty()) {
        navigation->removeScreen(screenConfirmLoadPreset);
        screenPresetWarning->setButton(button);
        screenPresetWarning->showMe();
    } else {
        navigation->removeScreen(screenPresetWarning);
        screenConfirmLoadPreset->setPresetName(name);
        screenConfirmLoadPreset->showMe();
    }
}

void Pool::loadPresetTakePressed(int)
{
    popLoadPresetScreens();
    loadPresetPending_ = false;
}

void Pool::loadPresetLeaveMode()
{
    popLoadPresetScreens();
    loadPresetPending_ = false;
}

// Only the question goes; the list stays for another choice. With nothing pending no screen
// changes.
void Pool::loadPresetTimeout()
{
    if (loadPresetPending_) {
        NavigationManager::instance()->removeScreen(screenPresetWarning);
        NavigationManager::instance()->removeScreen(screenConfirmLoadPreset);
    }
    loadPresetPending_ = false;
}

void Pool::savePresetButtonPushed()
{
    popLoadPresetScreens();
    NavigationManager::instance()->removeScreen(screenConfirmSavePreset);
    screenSavePreset->showMe();
    savePresetPending_ = false;
}

void Pool::savePresetNumberButtonPushed(int button)
{
    // A frame without preset buttons has no preset to create for the
    // source pressed: no question that a TAKE would seem to answer.
    if (button < 1 || button > PresetManager::presetButtonTotal()) {
        return;
    }
    // Set after the range check, so an ignored press leaves an earlier question pending as it was.
    savePresetPending_ = true;
    PresetManager* presets = PresetManager::instance();
    // Unlike loading, saving accepts a button without a preset; the confirmation is told whether
    // one exists.
    screenConfirmSavePreset->setPreset(presets->presetForButton(button),
                                       presets->buttonPresetExists(button), button);
    screenConfirmSavePreset->showMe();
}

void Pool::savePresetTakePressed(int)
{
    NavigationManager::instance()->removeScreen(screenConfirmSavePreset);
    NavigationManager::instance()->removeScreen(screenSavePreset);
    savePresetPending_ = false;
}

void Pool::savePresetLeaveMode()
{
    // Leaving closes the same screens as a take, and the number passed is not read there.
    savePresetTakePressed(0);
}

void Pool::savePresetTimeout()
{
    if (savePresetPending_) {
        NavigationManager::instance()->removeScreen(screenConfirmSavePreset);
    }
    savePresetPending_ = false;
}
