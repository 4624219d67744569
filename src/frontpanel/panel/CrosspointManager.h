#pragma once

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3ValueSink.h"

#include <QObject>
#include <QString>

// Follows which source feeds each destination of the video crosspoint and
// each destination's lock, and carries the front logic's switching and
// locking commands to the daemon. The texts pass unchanged both ways: the
// front logic builds and parses them.
class CrosspointManager : public QObject, public Bx3ValueSink
{
    Q_OBJECT

public:
    explicit CrosspointManager(QObject* parent = nullptr);

signals:
    // DestinationConnectionStatus and DestinationPortStatus, as received.
    void connectionChanged(const QString& value);
    void lockStateChanged(const QString& value);

public slots:
    void connectionStateChanged(bool connected);
    // Items such as "I2:-O4;" (switch), "I2xO4;" (disconnect) and "O5;".
    void connect(const QString& params);
    void lockDestination(const QString& params);
    void unlockDestination(const QString& params);

private:
    void handleValue(const QString& path, const QString& value) override;

    Bx3Property portStatus_;
    Bx3Property connectionStatus_;
};
