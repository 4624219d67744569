#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3ValueSink.h"

#include <QObject>
#include <QString>

// Follows whether the frame is in standby, and wakes it up.
class OperationStateManager : public QObject, public Bx3ValueSink
{
    Q_OBJECT

public:
    explicit OperationStateManager(QObject* parent = nullptr);

signals:
    // True while the frame is in standby.
    void operationStateChanged(bool standby);

public slots:
    void connectionStateChanged(bool connected);
    void wakeUp();

private:
    void handleValue(const QString& path, const QString& value) override;

    Bx3Property operation_;
};
