/*
 * Passes a sink's requests to the one shared manager with the sink itself as the asker, so that
 * answers and notifications find their way back to it.
 */
#include "frontpanel/protocol/Bx3Sink.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"

Bx3Sink::~Bx3Sink()
{
    // The derived part is already gone here, so a virtual callback would reach only the empty
    // defaults.
    if (Bx3Manager* manager = Bx3Manager::existingInstance()) {
        manager->withdraw(this);
    }
}

void Bx3Sink::open(const QString& node)
{
    Bx3Manager::instance()->open(this, node);
}

void Bx3Sink::close(const QString& node)
{
    Bx3Manager::instance()->close(this, node);
}

void Bx3Sink::get(const QString& path)
{
    Bx3Manager::instance()->get(this, path);
}

void Bx3Sink::set(const QString& path, const QString& value)
{
    Bx3Manager::instance()->set(this, path, value);
}

void Bx3Sink::call(const QString& methodPath, const QString& parameters)
{
    Bx3Manager::instance()->call(this, methodPath, parameters);
}

void Bx3Sink::write(const Bx3Property& property, const QString& text)
{
    // With an option of value "1" and text "On", "On" is sent as "1".
    const QString value = property.toValue(text);
    if (property.hasMethodPath()) {
        call(property.methodPath(), value);
    } else if (property.hasWritePath()) {
        set(property.writePath(), value);
    } else if (property.hasReadPath()) {
        set(property.readPath(), value);
    }
}

void Bx3Sink::follow(bool connected, std::initializer_list<const Bx3Property*> properties)
{
    for (const Bx3Property* property : properties) {
        if (connected) {
            // A path /A/B.C opens /A/B; properties of one node repeat the call.
            open(bx3NodeOfPath(property->readPath()));
        } else {
            close(bx3NodeOfPath(property->readPath()));
        }
    }
    if (!connected) {
        return;
    }
    // Read only after every open, so that a change following the read is still notified.
    for (const Bx3Property* property : properties) {
        get(property->readPath());
    }
}
