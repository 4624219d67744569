#include "frontpanel/protocol/Bx3Property.h"

#include "frontpanel/protocol/Bx3Manager.h"

namespace {

// Never destroyed: the global properties leave it in their destructors,
// which may run after a function-local static map would be gone.
QMap<QString, const Bx3Property*>& pathMap()
{
    static auto* map = new QMap<QString, const Bx3Property*>();
    return *map;
}

}  // namespace

Bx3Property::~Bx3Property()
{
    // Scanned by value: an assigned-over property may sit under a path that
    // is no longer its own.
    QMap<QString, const Bx3Property*>& map = pathMap();
    for (auto it = map.begin(); it != map.end();) {
        it = it.value() == this ? map.erase(it) : std::next(it);
    }
}

QString Bx3Property::toValue(const QString& text) const
{
    return textToValue_.value(text, text);
}

QString Bx3Property::toText(const QString& value) const
{
    return valueToText_.value(value, value);
}

void Bx3Property::addOption(const QString& value, const QString& text)
{
    textToValue_.insert(text, value);
    valueToText_.insert(value, text);
    optionTexts_.append(text);
}

void Bx3Property::setPath(const QString& path)
{
    reRegister(QStringList{path}, instance_, index_);
}

void Bx3Property::setPath(const QString& first, const QString& second)
{
    reRegister(QStringList{first, second}, instance_, index_);
}

void Bx3Property::setInstance(const QString& instance, quint8 index)
{
    reRegister(readParts_, instance, index);
}

void Bx3Property::setMethodPath(const QString& path)
{
    methodParts_ = QStringList{path};
}

void Bx3Property::setMethodPath(const QString& first, const QString& second)
{
    methodParts_ = QStringList{first, second};
}

void Bx3Property::registerPath()
{
    pathMap().insert(readPath(), this);
}

void Bx3Property::reRegister(const QStringList& parts, const QString& instance, quint8 index)
{
    // Whichever property the old path names leaves the map, as the next
    // user of a shared path registers again anyway.
    pathMap().remove(readPath());
    readParts_ = parts;
    instance_ = instance;
    index_ = index;
    registerPath();
}

const Bx3Property* Bx3Property::registeredAt(const QString& path)
{
    return pathMap().value(path, nullptr);
}

QStringList Bx3Property::registeredPaths()
{
    return pathMap().keys();
}

QString bx3ValueForPath(const QString& path, const QString& text)
{
    const Bx3Property* property = Bx3Property::registeredAt(path);
    return property != nullptr ? property->toValue(text) : text;
}

bool Bx3Property::isReadAtOrBelow(const QString& node) const
{
    return bx3IsAtOrBelow(bx3NodeOfPath(readPath()), node);
}
