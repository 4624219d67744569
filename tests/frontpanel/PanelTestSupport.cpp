/*
 * Implements what the front-panel tests share: a wait that keeps the event loop running, a sink
 * and a log capture that turn callbacks and messages into lists of text, and the fixture that
 * connects a new protocol client to a fake daemon. Bx3Test::SetUp() only gets the daemon
 * listening; a test gives the daemon its values first, then calls connect(), and collects the
 * requests in portions with takeRequests(). Client, presets and variants outlive a single test
 * unless dropped, so both SetUp() and TearDown() drop them.
 */
#include "PanelTestSupport.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/Bx3Manager.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

bool processEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Each kind of callback has its own opening words and the texts stand in order of arrival, so a
// test can compare the whole list: propertyReceived("/SYS.A", "1") gives "received /SYS.A=1".
void RecordingSink::nodeReceived(const QString& child)
{
    calls.append(QStringLiteral("node ") + child);
}

void RecordingSink::propertyReceived(const QString& path, const QString& value)
{
    calls.append(QStringLiteral("received ") + path + QLatin1Char('=') + value);
}

void RecordingSink::propertyChanged(const QString& path, const QString& value)
{
    calls.append(QStringLiteral("changed ") + path + QLatin1Char('=') + value);
}

void RecordingSink::childAdded(const QString& node, const QString& child)
{
    calls.append(QStringLiteral("added ") + node + QLatin1Char(' ') + child);
}

void RecordingSink::childRemoved(const QString& node, const QString& child)
{
    calls.append(QStringLiteral("removed ") + node + QLatin1Char(' ') + child);
}

void RecordingSink::errorReceived(const QString& path, const QString& line)
{
    calls.append(QStringLiteral("error ") + path + QStringLiteral(": ") + line);
}

void RecordingSink::propertyRemoved(const QString& path)
{
    calls.append(QStringLiteral("gone ") + path);
}

void RecordingSink::nodeAdded(const QString& node)
{
    calls.append(QStringLiteral("node back ") + node);
}

void RecordingSink::nodeRemoved(const QString& node)
{
    calls.append(QStringLiteral("node gone ") + node);
}

namespace {
// Qt's message handler is a plain function without an object, so it finds the capture through this
// pointer. One capture can be active at a time.
LogCapture* activeCapture = nullptr;
}  // namespace

LogCapture::LogCapture(bool wire)
{
    QLoggingCategory::setFilterRules(wire ? QStringLiteral("zarn.bx3.wire.debug=true") : QString());
    activeCapture = this;
    previous_ = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous_);
    activeCapture = nullptr;
    QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handle(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (activeCapture == nullptr) {
        return;
    }
    const bool wire =
        context.category != nullptr && qstrcmp(context.category, "zarn.bx3.wire") == 0;
    // Messages end here and are not handed on to previous_. The prefix lets a test pick out the
    // wire lines with filter().
    activeCapture->messages_.append(wire ? QStringLiteral("wire: ") + message : message);
}

void Bx3Test::SetUp()
{
    // Before the variants it follows and the client it asks through.
    PresetManager::destroyInstance();
    Bx3Manager::reset();
    VariantManager::reset();
    ASSERT_TRUE(daemon_.listen());
    Bx3Manager::instance()->setPeriods(kReconnectMs, kConnectTimeoutMs);
}

void Bx3Test::TearDown()
{
    PresetManager::destroyInstance();
    Bx3Manager::reset();
    VariantManager::reset();
}

void Bx3Test::connect()
{
    QSignalSpy connected(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged);
    Bx3Manager::instance()->connectToServer();
    // wait() reports only a signal that comes while it runs; one already emitted inside
    // connectToServer() is found by isEmpty().
    ASSERT_TRUE(connected.wait(kTestWaitMs) || !connected.isEmpty());
    ASSERT_EQ(connected.first().first().toBool(), true);
}

QStringList Bx3Test::takeRequests()
{
    QStringList requests = daemon_.requests();
    daemon_.clearLines();
    return requests;
}

QStringList withoutSignatures(QStringList lines)
{
    for (QString& line : lines) {
        // A signature is four characters and '#': "0012#GET /SYS.A" becomes "GET /SYS.A", while
        // "OPEN /SYS" has a space at index 4 and stays whole.
        if (line.size() > 5 && line.at(4) == QLatin1Char('#')) {
            line = line.mid(5);
        }
    }
    return lines;
}

void setPanelLogicValues(FakeBx3Daemon& daemon)
{
    const char* const values[][2] = {
        {"/MEDIA/XP/VIDEO.DestinationConnectionStatus", "0;0;0;I1;0;0;0;0;0;"},
        {"/MEDIA/XP/VIDEO.DestinationPortStatus", "T00;T00;T00;T00;T00;T00;T00;T00;T00;"},
        {"/SYS/CECU/LCD.ControlLock", "false"},
        {"/SYS/CECU/LCD.AutoTake", "false"},
        {"/MANAGEMENT/POWER.Operation", "ON"},
        {"/SYS/UPDATE.BoardUpdateInProgress", "false"},
        {"/MANAGEMENT/BOOTLOADER.Progress", "0"},
    };
    for (const auto& value : values) {
        daemon.setValue(QString::fromLatin1(value[0]), QString::fromLatin1(value[1]));
    }
}
