#pragma once

#include <QString>

#include <initializer_list>

class Bx3Property;

// Everything that asks the daemon something or follows a node. Answers come
// back to the sink that asked, notifications to every sink that opened the
// node; the operations pass the sink itself to the protocol client.
//
// A sink that is destroyed is withdrawn from the client: its pending
// answers are dropped and its subscriptions end, so no callback ever
// reaches a dead sink.
class Bx3Sink
{
public:
    // A child node's full path, one per "n- " line of a GET of a node.
    virtual void nodeReceived(const QString&) {}
    // One "pr"/"pw" line of the answer to a GET or SET: node.property, value.
    virtual void propertyReceived(const QString&, const QString&) {}
    // A "CHG" line of an opened node.
    virtual void propertyChanged(const QString&, const QString&) {}
    // A "NEW" or "DEL" line of a child node under an opened node: the node,
    // the child's name.
    virtual void childAdded(const QString&, const QString&) {}
    virtual void childRemoved(const QString&, const QString&) {}
    // A "NEW" line of a property of an opened node: node.property and its
    // value, a value like any other (one that is back after a "DEL").
    virtual void propertyAdded(const QString& path, const QString& value)
    {
        propertyChanged(path, value);
    }
    // A "DEL" line of a property of an opened node: the value is gone.
    virtual void propertyRemoved(const QString&) {}
    // The node this sink opened, or one above it, was deleted: every value
    // of it is gone (the daemon forgot the subscription; the client opens
    // the node again when a "NEW" brings it back, and then says so with
    // nodeAdded). A sink that opened the node's parent hears childRemoved
    // and childAdded instead.
    virtual void nodeRemoved(const QString&) {}
    virtual void nodeAdded(const QString&) {}
    // An error line in the answer to a request of this sink: the path it
    // names (node, node.property or node:method) and the whole line.
    virtual void errorReceived(const QString&, const QString&) {}

    void open(const QString& node);
    void close(const QString& node);
    void get(const QString& path);
    void set(const QString& path, const QString& value);
    void call(const QString& methodPath, const QString& parameters);
    // Writes a display text through the property: a CALL of its method
    // path, else a SET of its write or read path; nothing without a path.
    void write(const Bx3Property& property, const QString& text);
    // Following values across connections: on a connection, opens the node
    // of each property and then reads each, in the order given; on a loss,
    // closes the nodes in the same order.
    void follow(bool connected, std::initializer_list<const Bx3Property*> properties);

protected:
    Bx3Sink() = default;
    Bx3Sink(const Bx3Sink&) = delete;
    Bx3Sink& operator=(const Bx3Sink&) = delete;
    virtual ~Bx3Sink();
};
