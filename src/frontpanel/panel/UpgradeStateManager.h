#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3ValueSink.h"

#include <QObject>
#include <QString>

#include <cstdint>

// Follows whether a firmware upgrade runs and its progress. Each of the two
// values is reported together with the last one of the other, which is why
// this manager, unlike the others, keeps them.
class UpgradeStateManager : public QObject, public Bx3ValueSink
{
    Q_OBJECT

public:
    explicit UpgradeStateManager(QObject* parent = nullptr);

signals:
    void upgradeStateChanged(bool upgrading, uint8_t progress);

public slots:
    void connectionStateChanged(bool connected);

private:
    void handleValue(const QString& path, const QString& value) override;

    Bx3Property updateInProgress_;
    Bx3Property bootloaderProgress_;
    bool upgrading_ = false;
    uint8_t progress_ = 0;
};
