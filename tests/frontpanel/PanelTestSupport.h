#pragma once

#include "FakeBx3Daemon.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Sink.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The requests without their "NNNN#" signatures.
QStringList withoutSignatures(QStringList lines);

// The values the panel logic reads on every connection, as a quiet
// 24-port frame holds them: nothing locked, no upgrade, powered on.
void setPanelLogicValues(FakeBx3Daemon& daemon);

// Runs the event loop until the condition holds; false after the time.
// Named apart from support/WaitUntil.h's waitUntil, which sleeps: a panel
// test that includes both must never wait without running the loop.
bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs = kTestWaitMs);

// Every callback of the protocol client, as one text each.
class RecordingSink : public Bx3Sink
{
public:
    RecordingSink() = default;
    ~RecordingSink() override = default;

    void nodeReceived(const QString& child) override;
    void propertyReceived(const QString& path, const QString& value) override;
    void propertyChanged(const QString& path, const QString& value) override;
    void childAdded(const QString& node, const QString& child) override;
    void childRemoved(const QString& node, const QString& child) override;
    void errorReceived(const QString& path, const QString& line) override;
    // A property's NEW keeps the default: it is a change.
    void propertyRemoved(const QString& path) override;
    void nodeAdded(const QString& node) override;
    void nodeRemoved(const QString& node) override;

    QStringList calls;
};

// The program's debug output while it lives: each message as its text, the
// messages of the wire category too when asked.
class LogCapture
{
public:
    explicit LogCapture(bool wire = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const { return messages_; }
    int count(const QString& message) const { return messages_.count(message); }
    // Forgets what came so far: a later wait sees only what comes after.
    void clear() { messages_.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList messages_;
    QtMessageHandler previous_;
};

// A fresh protocol client with a short reconnect tick against a fake daemon
// that listens; connect() makes the connection.
class Bx3Test : public ::testing::Test
{
protected:
    static constexpr int kReconnectMs = 50;
    // The shipped time-out, which a connection made or made again never
    // races, however slow the machine; a test that waits for the time-out
    // sets the short one before it connects.
    static constexpr int kConnectTimeoutMs = Bx3Manager::kConnectTimeoutMs;
    static constexpr int kShortConnectTimeoutMs = 600;

    void SetUp() override;
    void TearDown() override;
    // Connects and waits until the client has seen it.
    void connect();
    // The lines the daemon got since the last call of this, without their
    // line ends.
    QStringList takeRequests();

    FakeBx3Daemon daemon_;
    LogCapture log_{true};
};
