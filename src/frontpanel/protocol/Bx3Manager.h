#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class Bx3Sink;
class QTcpSocket;
class QTimerEvent;

// Every line that crosses the connection, and every connection attempt, as
// debug messages of this category; off unless the logging rules turn
// "zarn.bx3.wire.debug" on.
Q_DECLARE_LOGGING_CATEGORY(lcBx3Wire)

// The panel's only link to the daemon: one TCP connection to the BX3 port on
// the loopback address. It sends signed GET, SET and CALL requests and
// remembers whose answer each one is, counts the subscribers of each node so
// that the daemon sees one OPEN and one CLOSE per node, and hands every
// answer and notification to the sinks that asked for it. It retries the
// connection every second, and signals when 30 s pass without one.
//
// One thread: the socket, the timers and every sink callback run in the
// event loop, and a callback may send new requests.
class Bx3Manager : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kHost = "127.0.0.1";
    static constexpr const char* kPort = "6107";
    static constexpr int kReconnectPeriodMs = 1000;
    static constexpr int kConnectTimeoutMs = 30000;
    // Signatures are four decimal digits.
    static constexpr quint16 kSignatureCount = 10000;

    // Created on the first call with kHost and kPort; destroyed with the
    // application object.
    static Bx3Manager* instance();
    // The instance if one exists: sinks destroyed late must not create one.
    static Bx3Manager* existingInstance();
    // Destroys the instance; the next instance() starts afresh (tests).
    static void reset();

    Bx3Manager(const QString& host, const QString& port);
    ~Bx3Manager() override;

    // Tests shorten the reconnect tick and the start-up time-out; before
    // connectToServer.
    void setPeriods(int reconnectMs, int connectTimeoutMs);

    // The first connection attempt, and the start of both timers.
    void connectToServer();

    void get(Bx3Sink* sink, const QString& path);
    void set(Bx3Sink* sink, const QString& path, const QString& value);
    void call(Bx3Sink* sink, const QString& methodPath, const QString& parameters);
    void open(Bx3Sink* sink, const QString& node);
    void close(Bx3Sink* sink, const QString& node);
    // Drops the sink's pending answers and subscriptions (a node left
    // without subscribers is closed).
    void withdraw(Bx3Sink* sink);

    // Writes the text when connected; otherwise it is dropped.
    void send(const QString& text);
    // The line reader: handles the complete lines, keeps the rest. Lines
    // that take longer than kLineTimeSliceMs to handle (a listing of
    // hundreds) are handled in slices, each a burst, with the keys and
    // timers that came meanwhile handled in between.
    void processText(const QString& text);
    // True while one event of the connection is being handled: a slice of
    // lines read, or the connection's gain or loss.
    bool isHandlingBurst() const { return inBurst_; }

    static constexpr int kLineTimeSliceMs = 20;

signals:
    void connectionStateChanged(bool connected);
    void timer30sElapsed();
    // A slice of lines read, or the connection's gain or loss, has been
    // handled: what such a burst would redo line by line (sizing and
    // sorting a list of hundreds) is done once here.
    void burstHandled();

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void connected();
    void disconnected();
    void readTcpData();
    // Handles the complete lines read, one time slice of them.
    void handleLines();

private:
    void startConnecting();
    void startConnectTimeout();
    bool isConnected() const;
    void sendSigned(Bx3Sink* sink, const QString& request);
    // The next slice of lines, after the events queued meanwhile.
    void postSlice();
    void handleLine(const QString& line);
    // Runs the handling of one event of the connection as a burst.
    template <typename Handling>
    void handleBurst(Handling handling);
    void openAnswer(const QString& signatureText);
    void dropOlderThan(quint16 signature);
    void handleProperty(const QString& prefix, const QString& rest);
    void handleCreation(bool added, const QString& rest);
    void handleChild(bool added, const QString& path);
    QList<Bx3Sink*> subscribersAtOrBelow(const QString& top) const;
    bool isSubscribedAtOrBelow(Bx3Sink* sink, const QString& top) const;
    void handleError(const QString& rest, const QString& line);
    Bx3Sink* currentSink() const;
    // Subscribers of a node, for one notification: only those still
    // subscribed when their turn comes are called.
    template <typename Call>
    void notifySubscribers(const QString& node, Call call);

    QTcpSocket* socket_;
    int previousState_ = 0;
    QString host_;
    QString port_;
    QMap<QString, QSet<Bx3Sink*>> subscriptions_;
    // Subscribed nodes the daemon holds no subscription of: deleted since,
    // or their OPEN failed. A NEW of one, or a new subscriber, opens it
    // again.
    QSet<QString> dropped_;
    QMap<quint16, Bx3Sink*> pending_;
    quint16 signatureCounter_ = 0;
    int reconnectTimer_ = 0;
    int connectTimeoutTimer_ = 0;
    int reconnectPeriodMs_ = kReconnectPeriodMs;
    int connectTimeoutMs_ = kConnectTimeoutMs;

    // The line reader: the complete lines not handled yet, in their order,
    // and the start of the next one.
    QStringList unhandled_;
    bool slicePosted_ = false;
    QString leftover_;
    quint16 currentSignature_ = 0;
    // Between an answer's "{" and "}".
    bool inFrame_ = false;
    bool inBurst_ = false;
};

// The node part of a property path: the text before the first ".", or the
// whole text.
QString bx3NodeOfPath(const QString& path);
// Whether the node is the top node or lies below it.
bool bx3IsAtOrBelow(const QString& node, const QString& top);
