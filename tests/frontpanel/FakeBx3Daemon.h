#pragma once

#include "support/WaitTimeout.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

class QTcpServer;
class QTcpSocket;

// The daemon's side of the panel's connection, in the test's own event loop:
// it answers from a table of paths in signature frames as the daemon does,
// gives the error lines it is told to by path, pushes notifications, drops
// or refuses connections and records every line it receives with its line
// end.
class FakeBx3Daemon : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 kPort = 6107;

    FakeBx3Daemon();
    ~FakeBx3Daemon() override;

    // 127.0.0.1:6107; false when the port is taken.
    bool listen();
    // Stops listening: further attempts are refused.
    void refuse();
    // Closes every connection.
    void drop();
    // Off: lines are recorded and nothing is answered.
    void setAnswering(bool on) { answering_ = on; }

    // "node.Property" -> value; read-only values answer "pr".
    void setValue(const QString& path, const QString& value, bool writable = true);
    QString value(const QString& path) const { return values_.value(path); }
    void setChildren(const QString& node, const QStringList& children);
    // Every request naming the path (a property, node or method path) is
    // answered with this line instead; an empty line takes the error back.
    void setError(const QString& path, const QString& line);

    // Raw text to every connection, as it is.
    void send(const QString& text);
    // The lines, framed with the signature of the recorded request.
    void answer(const QString& request, const QStringList& lines);

    // Every line received so far, each with its line end.
    QStringList lines() const { return lines_; }
    // The same without the line ends.
    QStringList requests() const;
    void clearLines() { lines_.clear(); }
    int connectionCount() const { return accepted_; }
    bool isConnected() const { return !clients_.isEmpty(); }

    // Until that many lines came (connections were made); a failure names
    // what came instead.
    ::testing::AssertionResult waitForLines(int count, int timeoutMs = kTestWaitMs);
    ::testing::AssertionResult waitForConnection(int count = 1, int timeoutMs = kTestWaitMs);

private slots:
    void acceptConnections();

private:
    void read(QTcpSocket* client);
    void handle(QTcpSocket* client, const QString& line);
    QStringList respond(const QString& command);
    QStringList get(const QString& path) const;
    QStringList setValueFromRequest(const QString& assignment);
    QString propertyLine(const QString& path) const;

    QTcpServer* server_;
    QList<QTcpSocket*> clients_;
    QMap<QTcpSocket*, QByteArray> partial_;
    bool answering_ = true;
    int accepted_ = 0;
    QMap<QString, QString> values_;
    QMap<QString, bool> writable_;
    QMap<QString, QStringList> children_;
    QMap<QString, QString> errors_;
    QStringList lines_;
};
