#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3ValueSink.h"

#include <QObject>
#include <QString>

// Follows the panel lock and the autotake mode, kept by the daemon, and
// requests changes of both. It writes "1" and "0" but reads only "true" as
// true.
class FrontPanelStateManager : public QObject, public Bx3ValueSink
{
    Q_OBJECT

public:
    explicit FrontPanelStateManager(QObject* parent = nullptr);

signals:
    void controlLockStateChanged(bool locked);
    void autotakeModeChanged(bool autotake);

public slots:
    void connectionStateChanged(bool connected);
    void setControlLock(bool locked);
    void setAutotakeMode(bool autotake);

private:
    void handleValue(const QString& path, const QString& value) override;

    Bx3Property controlLock_;
    Bx3Property autoTake_;
};
