#include "frontpanel/protocol/Bx3Manager.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/protocol/Bx3Sink.h"
#include "protocol/BX3Escaper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimerEvent>

#include <algorithm>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcBx3Wire, "zarn.bx3.wire", QtWarningMsg)

namespace {

Bx3Manager* theInstance = nullptr;

// An answer whose signature lies less than half the signature range ahead
// of a pending one was asked later: the pending one got no answer. Counting
// by distance keeps the requests just before and after the wrap (9999,
// 0000) in their order.
constexpr quint16 kSignatureWindow = Bx3Manager::kSignatureCount / 2;

quint16 signatureDistance(quint16 from, quint16 to)
{
    return static_cast<quint16>((to + Bx3Manager::kSignatureCount - from) %
                                Bx3Manager::kSignatureCount);
}

QString signatureText(quint16 signature)
{
    return QStringLiteral("%1").arg(signature, 4, 10, QLatin1Char('0'));
}

// Both directions work on the 8-bit text of the wire; the buffers are sized
// from the text, so a value of any length passes whole.
QString escaped(const QString& text)
{
    const QByteArray source = text.toLatin1();
    const std::size_t length = BX3Escaper::escapedLength(source.constData());
    QByteArray out(static_cast<int>(length + 1), '\0');
    BX3Escaper::escapeString(source.constData(), out.data(), length + 1);
    out.truncate(static_cast<int>(length));
    return QString::fromLatin1(out);
}

QString unescaped(const QString& text)
{
    const QByteArray source = text.toLatin1();
    const std::size_t size = static_cast<std::size_t>(source.size()) + 1;
    QByteArray out(static_cast<int>(size), '\0');
    BX3Escaper::unescapeString(source.constData(), out.data(), size);
    out.truncate(static_cast<int>(qstrlen(out.constData())));
    return QString::fromLatin1(out);
}

}  // namespace

Bx3Manager* Bx3Manager::instance()
{
    if (theInstance == nullptr) {
        theInstance = new Bx3Manager(QString::fromLatin1(kHost), QString::fromLatin1(kPort));
        static bool routineAdded = false;
        if (!routineAdded) {
            // Closed while the event loop's machinery still exists.
            qAddPostRoutine(&Bx3Manager::reset);
            routineAdded = true;
        }
    }
    return theInstance;
}

Bx3Manager* Bx3Manager::existingInstance()
{
    return theInstance;
}

void Bx3Manager::reset()
{
    delete theInstance;
}

Bx3Manager::Bx3Manager(const QString& host, const QString& port)
    : socket_(new QTcpSocket(this)), host_(host), port_(port)
{
    QObject::connect(socket_, &QTcpSocket::readyRead, this, &Bx3Manager::readTcpData);
    QObject::connect(socket_, &QTcpSocket::connected, this, &Bx3Manager::connected);
    QObject::connect(socket_, &QTcpSocket::disconnected, this, &Bx3Manager::disconnected);
}

Bx3Manager::~Bx3Manager()
{
    if (theInstance == this) {
        theInstance = nullptr;
    }
    // Closing emits nothing towards receivers that may be gone already.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    if (socket_->isOpen()) {
        socket_->close();
        qDebug().noquote() << "Connection closed.";
    }
}

void Bx3Manager::setPeriods(int reconnectMs, int connectTimeoutMs)
{
    reconnectPeriodMs_ = reconnectMs;
    connectTimeoutMs_ = connectTimeoutMs;
}

void Bx3Manager::connectToServer()
{
    startConnecting();
    qDebug().noquote() << QStringLiteral("Connecting to %1:%2 ...").arg(host_, port_);
    reconnectTimer_ = startTimer(reconnectPeriodMs_);
    startConnectTimeout();
}

void Bx3Manager::startConnecting()
{
    qCDebug(lcBx3Wire).noquote() << "attempt";
    socket_->connectToHost(host_, port_.toUShort(), QIODevice::ReadWrite);
}

void Bx3Manager::startConnectTimeout()
{
    if (connectTimeoutTimer_ != 0) {
        killTimer(connectTimeoutTimer_);
    }
    // Precise: a coarse timer may fire a few percent early.
    connectTimeoutTimer_ = startTimer(connectTimeoutMs_, Qt::PreciseTimer);
}

bool Bx3Manager::isConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void Bx3Manager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == reconnectTimer_) {
        const QAbstractSocket::SocketState state = socket_->state();
        if (state != QAbstractSocket::UnconnectedState) {
            previousState_ = state;
            return;
        }
        startConnecting();
        // Once per lost connection, not at every retry.
        if (previousState_ != QAbstractSocket::UnconnectedState) {
            qDebug().noquote() << QStringLiteral("Reconnecting to %1:%2 ...").arg(host_, port_);
        }
        previousState_ = QAbstractSocket::UnconnectedState;
    } else if (event->timerId() == connectTimeoutTimer_) {
        killTimer(connectTimeoutTimer_);
        connectTimeoutTimer_ = 0;
        emit timer30sElapsed();
    } else {
        QObject::timerEvent(event);
    }
}

void Bx3Manager::connected()
{
    if (connectTimeoutTimer_ != 0) {
        killTimer(connectTimeoutTimer_);
        connectTimeoutTimer_ = 0;
    }
    // The daemon forgot every subscription with the old connection. Nodes
    // whose subscribers stayed (a sink that never closes) are opened again
    // here; the receivers of the signal open theirs themselves.
    dropped_.clear();
    for (auto it = subscriptions_.constBegin(); it != subscriptions_.constEnd(); ++it) {
        send(QStringLiteral("OPEN ") + it.key() + QStringLiteral("\r\n"));
    }
    handleBurst([this] { emit connectionStateChanged(true); });
    qDebug().noquote() << "Connected.";
}

void Bx3Manager::disconnected()
{
    // Nothing of the old connection can still be answered.
    unhandled_.clear();
    leftover_.clear();
    currentSignature_ = 0;
    inFrame_ = false;
    pending_.clear();
    // A connection shorter than a tick was never seen by one; its loss is
    // still announced once.
    previousState_ = QAbstractSocket::ConnectedState;
    startConnectTimeout();
    // Every list drops its rows: sized once, after the last.
    handleBurst([this] { emit connectionStateChanged(false); });
    qDebug().noquote() << "Disonnected.";
}

void Bx3Manager::readTcpData()
{
    QByteArray data = socket_->readAll();
    const int zero = data.indexOf('\0');
    if (zero >= 0) {
        data.truncate(zero);
    }
    processText(QString::fromLatin1(data));
}

void Bx3Manager::send(const QString& text)
{
    if (!isConnected()) {
        return;
    }
    qCDebug(lcBx3Wire).noquote() << "> " + text.trimmed();
    socket_->write(text.toLatin1());
}

void Bx3Manager::sendSigned(Bx3Sink* sink, const QString& request)
{
    const quint16 signature = signatureCounter_;
    signatureCounter_ = static_cast<quint16>((signatureCounter_ + 1) % kSignatureCount);
    // A request that cannot go out gets no answer: nothing waits for one.
    if (!isConnected()) {
        return;
    }
    send(signatureText(signature) + QLatin1Char('#') + request + QStringLiteral("\r\n"));
    pending_.insert(signature, sink);
}

void Bx3Manager::get(Bx3Sink* sink, const QString& path)
{
    sendSigned(sink, QStringLiteral("GET ") + path);
}

void Bx3Manager::set(Bx3Sink* sink, const QString& path, const QString& value)
{
    sendSigned(sink, QStringLiteral("SET ") + path + QLatin1Char('=') +
                         escaped(bx3ValueForPath(path, value)));
}

void Bx3Manager::call(Bx3Sink* sink, const QString& methodPath, const QString& parameters)
{
    sendSigned(sink, QStringLiteral("CALL ") + methodPath + QLatin1Char('(') + escaped(parameters) +
                         QLatin1Char(')'));
}

void Bx3Manager::open(Bx3Sink* sink, const QString& node)
{
    // A node the daemon forgot is opened again for its new subscriber.
    if (!subscriptions_.contains(node) || dropped_.remove(node)) {
        send(QStringLiteral("OPEN ") + node + QStringLiteral("\r\n"));
    }
    subscriptions_[node].insert(sink);
}

void Bx3Manager::close(Bx3Sink* sink, const QString& node)
{
    auto it = subscriptions_.find(node);
    if (it != subscriptions_.end()) {
        it->remove(sink);
        if (!it->isEmpty()) {
            return;
        }
        subscriptions_.erase(it);
    }
    dropped_.remove(node);
    send(QStringLiteral("CLOSE ") + node + QStringLiteral("\r\n"));
}

void Bx3Manager::withdraw(Bx3Sink* sink)
{
    for (auto it = pending_.begin(); it != pending_.end();) {
        it = it.value() == sink ? pending_.erase(it) : std::next(it);
    }
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        if (!it->remove(sink) || !it->isEmpty()) {
            ++it;
            continue;
        }
        send(QStringLiteral("CLOSE ") + it.key() + QStringLiteral("\r\n"));
        dropped_.remove(it.key());
        it = subscriptions_.erase(it);
    }
}

void Bx3Manager::processText(const QString& text)
{
    leftover_ += text;
    const int end = leftover_.lastIndexOf(QStringLiteral("\r\n"));
    if (end < 0) {
        return;
    }
    const QString complete = leftover_.left(end);
    leftover_ = leftover_.mid(end + 2);
    unhandled_ += complete.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Lines read while a burst is being handled, or while the lines before
    // wait for their slice, follow in their turn: the keys queued meanwhile
    // come first.
    if (inBurst_ || slicePosted_) {
        postSlice();
    } else {
        handleLines();
    }
}

void Bx3Manager::postSlice()
{
    if (!slicePosted_) {
        slicePosted_ = true;
        QMetaObject::invokeMethod(this, &Bx3Manager::handleLines, Qt::QueuedConnection);
    }
}

void Bx3Manager::handleLines()
{
    slicePosted_ = false;
    if (unhandled_.isEmpty() || inBurst_) {
        return;
    }
    QElapsedTimer slice;
    slice.start();
    handleBurst([this, &slice] {
        while (!unhandled_.isEmpty() && !slice.hasExpired(kLineTimeSliceMs)) {
            handleLine(unhandled_.takeFirst());
        }
    });
    if (!unhandled_.isEmpty()) {
        postSlice();
    }
}

template <typename Handling>
void Bx3Manager::handleBurst(Handling handling)
{
    // A burst within a burst (a line's handling that reads) ends none.
    const bool outer = inBurst_;
    inBurst_ = true;
    handling();
    inBurst_ = outer;
    if (!outer) {
        emit burstHandled();
    }
}

void Bx3Manager::handleLine(const QString& line)
{
    qCDebug(lcBx3Wire).noquote() << "< " + line;
    if (line.startsWith(QLatin1Char('{'))) {
        inFrame_ = true;
        openAnswer(line.mid(1, 4));
        return;
    }
    if (line.startsWith(QLatin1Char('}'))) {
        inFrame_ = false;
        pending_.remove(currentSignature_);
        return;
    }
    const int blank = line.indexOf(QLatin1Char(' '));
    const QString prefix = blank < 0 ? line : line.left(blank);
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
    if (prefix == QLatin1String("n-")) {
        if (Bx3Sink* sink = currentSink()) {
            sink->nodeReceived(rest);
        }
    } else if (prefix == QLatin1String("pr") || prefix == QLatin1String("pw") ||
               prefix == QLatin1String("CHG")) {
        handleProperty(prefix, rest);
    } else if (prefix == QLatin1String("NEW") || prefix == QLatin1String("DEL")) {
        handleCreation(prefix == QLatin1String("NEW"), rest);
    } else if (prefix.size() == 2 && prefix.at(1) == QLatin1Char('E')) {
        handleError(rest, line);
    }
}

void Bx3Manager::openAnswer(const QString& signatureText)
{
    bool number = false;
    const uint signature = signatureText.toUInt(&number, 10);
    currentSignature_ = number && signature < kSignatureCount ? static_cast<quint16>(signature) : 0;
    dropOlderThan(currentSignature_);
}

void Bx3Manager::dropOlderThan(quint16 signature)
{
    std::vector<std::pair<quint16, quint16>> older;  // distance, signature
    for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) {
        const quint16 distance = signatureDistance(it.key(), signature);
        if (distance != 0 && distance < kSignatureWindow) {
            older.emplace_back(distance, it.key());
        }
    }
    std::sort(older.rbegin(), older.rend());
    for (const auto& entry : older) {
        qDebug().noquote() << "REMOVED unanswered signature:" << entry.second;
        pending_.remove(entry.second);
    }
}

Bx3Sink* Bx3Manager::currentSink() const
{
    return pending_.value(currentSignature_, nullptr);
}

template <typename Call>
void Bx3Manager::notifySubscribers(const QString& node, Call call)
{
    const auto it = subscriptions_.constFind(node);
    if (it == subscriptions_.constEnd()) {
        return;
    }
    // A callback may open, close or destroy sinks of this very node: the
    // loop walks a copy.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const QSet<Bx3Sink*> subscribers = *it;
    for (Bx3Sink* sink : subscribers) {
        const auto live = subscriptions_.constFind(node);
        if (live != subscriptions_.constEnd() && live->contains(sink)) {
            call(sink);
        }
    }
}

void Bx3Manager::handleProperty(const QString& prefix, const QString& rest)
{
    const int dot = rest.indexOf(QLatin1Char('.'));
    const int equals = dot < 0 ? -1 : rest.indexOf(QLatin1Char('='), dot + 1);
    if (equals < 0) {
        return;
    }
    const QString node = rest.left(dot);
    const QString path = rest.left(equals);
    const QString value = unescaped(rest.mid(equals + 1));
    if (prefix == QLatin1String("CHG")) {
        notifySubscribers(node, [&](Bx3Sink* sink) { sink->propertyChanged(path, value); });
    } else if (prefix == QLatin1String("NEW")) {
        notifySubscribers(node, [&](Bx3Sink* sink) { sink->propertyAdded(path, value); });
    } else if (Bx3Sink* sink = currentSink()) {
        sink->propertyReceived(path, value);
    }
}

void Bx3Manager::handleCreation(bool added, const QString& rest)
{
    // "NEW pr /N.p=v", "DEL pw /N.p": a property; "NEW /N/C": a node.
    const bool property =
        rest.startsWith(QLatin1String("pr ")) || rest.startsWith(QLatin1String("pw "));
    if (!property) {
        handleChild(added, rest);
        return;
    }
    const QString target = rest.mid(3);
    if (added) {
        handleProperty(QStringLiteral("NEW"), target);
        return;
    }
    // A DEL carries no value; a stray one is not part of the path.
    const QString path = target.left(target.indexOf(QLatin1Char('=')));
    if (!path.contains(QLatin1Char('.'))) {
        return;
    }
    notifySubscribers(bx3NodeOfPath(path), [&](Bx3Sink* sink) { sink->propertyRemoved(path); });
}

QList<Bx3Sink*> Bx3Manager::subscribersAtOrBelow(const QString& top) const
{
    QList<Bx3Sink*> sinks;
    for (auto it = subscriptions_.constBegin(); it != subscriptions_.constEnd(); ++it) {
        if (!bx3IsAtOrBelow(it.key(), top)) {
            continue;
        }
        for (Bx3Sink* sink : *it) {
            if (!sinks.contains(sink)) {
                sinks.append(sink);
            }
        }
    }
    return sinks;
}

bool Bx3Manager::isSubscribedAtOrBelow(Bx3Sink* sink, const QString& top) const
{
    for (auto it = subscriptions_.constBegin(); it != subscriptions_.constEnd(); ++it) {
        if (bx3IsAtOrBelow(it.key(), top) && it->contains(sink)) {
            return true;
        }
    }
    return false;
}

void Bx3Manager::handleChild(bool added, const QString& path)
{
    // The root is never created or deleted; a path must start at it.
    if (!path.startsWith(QLatin1Char('/')) || path.size() == 1) {
        return;
    }
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? path.left(slash) : QStringLiteral("/");
    const QString child = path.mid(slash + 1);
    if (child.isEmpty()) {
        return;
    }
    // The parent's subscribers hear of it as a child, the others as a node.
    QList<Bx3Sink*> following = subscribersAtOrBelow(path);
    for (Bx3Sink* sink : subscriptions_.value(parent)) {
        following.removeAll(sink);
    }
    // The daemon drops the subscriptions of a deleted node and of every
    // node below it; a node that is back is opened again before anyone
    // hears of it, so that nothing said after the NEW is missed.
    for (auto it = subscriptions_.constBegin(); it != subscriptions_.constEnd(); ++it) {
        if (!bx3IsAtOrBelow(it.key(), path)) {
            continue;
        }
        if (!added) {
            dropped_.insert(it.key());
        } else if (dropped_.remove(it.key())) {
            send(QStringLiteral("OPEN ") + it.key() + QStringLiteral("\r\n"));
        }
    }
    notifySubscribers(parent, [&](Bx3Sink* sink) {
        if (added) {
            sink->childAdded(parent, child);
        } else {
            sink->childRemoved(parent, child);
        }
    });
    for (Bx3Sink* sink : following) {
        // A callback may have closed or destroyed it.
        if (!isSubscribedAtOrBelow(sink, path)) {
            continue;
        }
        if (added) {
            sink->nodeAdded(path);
        } else {
            sink->nodeRemoved(path);
        }
    }
}

void Bx3Manager::handleError(const QString& rest, const QString& line)
{
    const int code = rest.indexOf(QStringLiteral(" %E"));
    const QString path = code < 0 ? rest : rest.left(code);
    if (Bx3Sink* sink = currentSink()) {
        sink->errorReceived(path, line);
        return;
    }
    // Outside an answer a node's error is that of an OPEN: the daemon holds
    // no subscription, and a NEW of the node opens it again.
    if (!inFrame_ && line.startsWith(QLatin1Char('n')) && subscriptions_.contains(path)) {
        dropped_.insert(path);
    }
}

QString bx3NodeOfPath(const QString& path)
{
    const int dot = path.indexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

bool bx3IsAtOrBelow(const QString& node, const QString& top)
{
    return node == top || top == QLatin1String("/") ||
           (node.startsWith(top) && node.at(top.size()) == QLatin1Char('/'));
}
