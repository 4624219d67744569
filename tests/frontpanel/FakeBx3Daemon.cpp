/*
 * Answers the panel's line protocol on a loopback TCP port from tables that the tests fill.
 * Received bytes are collected per connection until a line is complete; the line is recorded, its
 * signature is split off, and the command is answered from the error table first and then by its
 * verb. The answer goes back to the asking connection, framed if the request was signed, whereas
 * send() and answer() write to all connections. Everything runs on Qt signals in the caller's
 * thread, so nothing is accepted or read unless an event loop runs, as it does inside the two wait
 * methods.
 */
#include "FakeBx3Daemon.h"

#include "protocol/BX3Escaper.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The extra byte leaves room for the terminating NUL, and reading back through constData() stops
// at it, so the padding does not end up in the result.
QString escapedValue(const QString& text)
{
    const QByteArray source = text.toLatin1();
    QByteArray out(static_cast<int>(BX3Escaper::escapedLength(source.constData()) + 1), '\0');
    BX3Escaper::escapeString(source.constData(), out.data(), static_cast<std::size_t>(out.size()));
    return QString::fromLatin1(out.constData());
}

// The buffer is as long as the source plus a NUL, which relies on unescaping not making the text
// longer.
QString unescapedValue(const QString& text)
{
    const QByteArray source = text.toLatin1();
    QByteArray out(source.size() + 1, '\0');
    BX3Escaper::unescapeString(source.constData(), out.data(),
                               static_cast<std::size_t>(out.size()));
    return QString::fromLatin1(out.constData());
}

// The path a request names, for the error table: "GET /A.b" -> "/A.b",
// "CALL /A:m(x)" -> "/A:m", "SET /A.b=1" -> "/A.b".
QString requestPath(const QString& argument)
{
    // Cuts at whichever of the two characters comes first, so "/A.b=f(x)" gives "/A.b".
    const int end = argument.indexOf(QRegularExpression(QStringLiteral("[=(]")));
    return end < 0 ? argument : argument.left(end);
}

}  // namespace

FakeBx3Daemon::FakeBx3Daemon() : server_(new QTcpServer(this))
{
    QObject::connect(server_, &QTcpServer::newConnection, this, &FakeBx3Daemon::acceptConnections);
}

FakeBx3Daemon::~FakeBx3Daemon()
{
    // The sockets belong to the server, which is deleted after this class's members are gone.
    // Dropping them here keeps their disconnected handler from touching destroyed lists.
    drop();
}

bool FakeBx3Daemon::listen()
{
    return server_->listen(QHostAddress::LocalHost, kPort);
}

void FakeBx3Daemon::refuse()
{
    // Connections that are already open stay open; drop() ends those.
    server_->close();
}

void FakeBx3Daemon::drop()
{
    // Works on a copy with the member list already emptied, so isConnected() is false at once. The
    // signals are disconnected before abort(), which would otherwise run the disconnected handler
    // and delete the client a second time.
    const QList<QTcpSocket*> clients = clients_;
    clients_.clear();
    for (QTcpSocket* client : clients) {
        partial_.remove(client);
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

void FakeBx3Daemon::setValue(const QString& path, const QString& value, bool writable)
{
    // Changes the tables alone: connected clients are not notified, so a test that needs a
    // notification has to send() it.
    values_.insert(path, value);
    writable_.insert(path, writable);
}

void FakeBx3Daemon::setChildren(const QString& node, const QStringList& children)
{
    // Names are bare and their order is kept in the answer; get() puts the node's path in front.
    children_.insert(node, children);
}

void FakeBx3Daemon::setError(const QString& path, const QString& line)
{
    if (line.isEmpty()) {
        errors_.remove(path);
    } else {
        errors_.insert(path, line);
    }
}

void FakeBx3Daemon::send(const QString& text)
{
    for (QTcpSocket* client : clients_) {
        client->write(text.toLatin1());
        // Pushes the text out now instead of waiting for the event loop to write it.
        client->flush();
    }
}

void FakeBx3Daemon::answer(const QString& request, const QStringList& lines)
{
    // The first four characters are taken as the signature, so the request must be a signed one:
    // "ab12#GET /A" opens the frame with "{ab12".
    QString text = QStringLiteral("{") + request.left(4) + QStringLiteral("\r\n");
    for (const QString& line : lines) {
        text += line + QStringLiteral("\r\n");
    }
    send(text + QStringLiteral("}\r\n"));
}

QStringList FakeBx3Daemon::requests() const
{
    QStringList plain;
    for (const QString& line : lines_) {
        plain.append(line.trimmed());
    }
    return plain;
}

::testing::AssertionResult FakeBx3Daemon::waitForLines(int count, int timeoutMs)
{
    // Counts the lines since the last clearLines(), and handles events while waiting so that the
    // sockets can deliver them.
    if (QTest::qWaitFor([&] { return lines_.size() >= count; }, timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "waited for " << count << " lines, got " << lines_.size() << ": "
           << requests().join(QStringLiteral(", ")).toStdString();
}

::testing::AssertionResult FakeBx3Daemon::waitForConnection(int count, int timeoutMs)
{
    // The accepted count does not go down when connections close, so after one drop a reconnect is
    // awaited with a count of 2. The second condition rejects a connection that has already gone.
    if (QTest::qWaitFor([&] { return accepted_ >= count && isConnected(); }, timeoutMs)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "waited for connection " << count << ", accepted " << accepted_
           << (isConnected() ? ", connected" : ", none open");
}

void FakeBx3Daemon::acceptConnections()
{
    // One signal may stand for several pending connections, so the queue is emptied.
    while (QTcpSocket* client = server_->nextPendingConnection()) {
        ++accepted_;
        clients_.append(client);
        QObject::connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        QObject::connect(client, &QTcpSocket::disconnected, this, [this, client] {
            clients_.removeAll(client);
            partial_.remove(client);
            client->deleteLater();
        });
    }
}

void FakeBx3Daemon::read(QTcpSocket* client)
{
    QByteArray& data = partial_[client];
    data += client->readAll();
    // A read may hold several lines or part of one. From "GET /A\r\nGE" the first line is handled
    // and "GE" waits for the rest.
    for (int end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n')) {
        const QString line = QString::fromLatin1(data.left(end + 1));
        data.remove(0, end + 1);
        // Recorded before handling, so lines are kept even while answering is off.
        lines_.append(line);
        handle(client, line);
    }
}

void FakeBx3Daemon::handle(QTcpSocket* client, const QString& received)
{
    if (!answering_) {
        return;
    }
    const QString line = received.trimmed();
    // As the daemon reads it: a signature only in a line longer than six.
    const bool signed_ = line.size() > 6 && line.at(4) == QLatin1Char('#');
    const QStringList response = respond(signed_ ? line.mid(5) : line);
    QString text;
    for (const QString& responseLine : response) {
        text += responseLine + QStringLiteral("\r\n");
    }
    // The frame is sent even around an empty response, so a signed GET of a node without children
    // still gets a reply.
    if (signed_) {
        text = QStringLiteral("{") + line.left(4) + QStringLiteral("\r\n") + text +
               QStringLiteral("}\r\n");
    }
    client->write(text.toLatin1());
}

QStringList FakeBx3Daemon::respond(const QString& command)
{
    // Without a blank this is -1 and left() returns the whole command as the word.
    const int blank = command.indexOf(QLatin1Char(' '));
    const QString word = command.left(blank);
    const QString argument = blank < 0 ? QString() : command.mid(blank + 1);
    // Checked before the verb, so a SET that is given an error leaves the stored value alone.
    const auto error = errors_.constFind(requestPath(argument));
    if (error != errors_.constEnd()) {
        return {error.value()};
    }
    if (word == QLatin1String("GET")) {
        return get(argument);
    }
    if (word == QLatin1String("SET")) {
        return setValueFromRequest(argument);
    }
    if (word == QLatin1String("CALL")) {
        // No method is run and no table changes; the reply reports success with an empty result.
        return {QStringLiteral("mO ") + requestPath(argument) + QLatin1Char('=')};
    }
    if (word == QLatin1String("OPEN")) {
        // Nothing is remembered about open nodes, so OPEN does not decide who receives what send()
        // pushes.
        return {QStringLiteral("o- ") + argument};
    }
    if (word == QLatin1String("CLOSE")) {
        return {QStringLiteral("c- ") + argument};
    }
    return {QStringLiteral("-E ") + command + QStringLiteral(" %E001: Syntax error")};
}

QStringList FakeBx3Daemon::get(const QString& path) const
{
    if (!path.contains(QLatin1Char('.'))) {
        QStringList lines;
        // For the root the parent is empty, so a child becomes "/EDID" and not "//EDID".
        const QString parent = path == QLatin1String("/") ? QString() : path;
        for (const QString& child : children_.value(path)) {
            lines.append(QStringLiteral("n- ") + parent + QLatin1Char('/') + child);
        }
        return lines;
    }
    if (path.endsWith(QLatin1String(".*"))) {
        // Drops just the star and keeps the dot, so "/A.*" matches "/A.b" but not "/AB.c". No
        // match gives an empty answer, unlike a single missing property, which gives an error.
        const QString prefix = path.left(path.size() - 1);
        QStringList lines;
        for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) {
            if (it.key().startsWith(prefix)) {
                lines.append(propertyLine(it.key()));
            }
        }
        return lines;
    }
    if (!values_.contains(path)) {
        return {QStringLiteral("pE ") + path + QStringLiteral(" %E002: Not exists")};
    }
    return {propertyLine(path)};
}

QStringList FakeBx3Daemon::setValueFromRequest(const QString& assignment)
{
    const int equals = assignment.indexOf(QLatin1Char('='));
    const QString path = assignment.left(equals);
    // A path without a writable entry counts as writable, so a SET can create a property. A
    // missing "=" is refused like a read-only one.
    if (equals < 0 || !writable_.value(path, true)) {
        return {QStringLiteral("pE ") + path + QStringLiteral(" %E007: Access denied")};
    }
    // Split at the first "=", so "/A.b=x=y" stores "x=y". Values are stored unescaped and escaped
    // again on the way out.
    values_.insert(path, unescapedValue(assignment.mid(equals + 1)));
    return {propertyLine(path)};
}

QString FakeBx3Daemon::propertyLine(const QString& path) const
{
    const QString kind =
        writable_.value(path, true) ? QStringLiteral("pw ") : QStringLiteral("pr ");
    return kind + path + QLatin1Char('=') + escapedValue(values_.value(path));
}
