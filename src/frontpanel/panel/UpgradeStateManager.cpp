/*
 * Combines two daemon properties, the running flag and the progress text, into one signal.
 * handleValue stores whichever value arrived and emits it with the stored other one, so the first
 * signal may carry a starting value of false or 0.
 */
#include "frontpanel/panel/UpgradeStateManager.h"

#include "frontpanel/protocol/PropertyTable.h"

#include <QStringList>

UpgradeStateManager::UpgradeStateManager(QObject* parent)
    : QObject(parent),
      updateInProgress_(propUpdateInProgress),
      bootloaderProgress_(propBootloaderProgress)
{}

void UpgradeStateManager::connectionStateChanged(bool connected)
{
    follow(connected, {&updateInProgress_, &bootloaderProgress_});
}

void UpgradeStateManager::handleValue(const QString& path, const QString& value)
{
    if (path == updateInProgress_.readPath()) {
        upgrading_ = value == QLatin1String("true");
        emit upgradeStateChanged(upgrading_, progress_);
    }
    if (path == bootloaderProgress_.readPath()) {
        // The first word counts; the rest of the text is the daemon's.
        const QString first = value.split(QLatin1Char(' '), Qt::KeepEmptyParts).first();
        // KeepEmptyParts yields a part even for an empty value, so first() is valid; a leading
        // blank makes that part empty.
        bool number = false;
        const qlonglong progress = first.toLongLong(&number, 10);
        // "37 done" gives 37 and "done" gives 0; of a larger number only the low byte remains, so
        // 256 gives 0.
        progress_ = static_cast<uint8_t>(number ? progress & 0xFF : 0);
        emit upgradeStateChanged(upgrading_, progress_);
    }
}
