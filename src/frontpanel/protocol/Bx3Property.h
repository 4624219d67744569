#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One property of the daemon as the panel shows it: where it is read, which
// method changes it, which of several like nodes (a port, an EDID, a board)
// it refers to, and how protocol values map to the texts on the LCD.
//
// The path is its parts joined with the instance: the parts
// "/MEDIA/PORTS/VIDEO" and "/SETTINGS.HdcpVersion" with the instance "/I3"
// read /MEDIA/PORTS/VIDEO/I3/SETTINGS.HdcpVersion; a single part is the
// path whatever the instance.
//
// A process-wide map names the property registered last under each read
// path; the protocol client turns display texts back into values through
// it. Copies register nothing until their path or instance is set.
class Bx3Property
{
public:
    Bx3Property() = default;
    Bx3Property(const Bx3Property&) = default;
    Bx3Property& operator=(const Bx3Property&) = default;
    // Leaves the map when it is the entry of its path, so no entry dangles.
    virtual ~Bx3Property();

    // Display text -> protocol value, and back; a text or value without an
    // option passes unchanged.
    virtual QString toValue(const QString& text) const;
    virtual QString toText(const QString& value) const;

    void addOption(const QString& value, const QString& text);
    void addOption(const QString& value) { addOption(value, value); }
    QStringList options() const { return optionTexts_; }

    QString readPath() const { return readParts_.join(instance_); }
    QString writePath() const { return writeParts_.join(instance_); }
    QString methodPath() const { return methodParts_.join(instance_); }
    bool hasReadPath() const { return !readParts_.isEmpty(); }
    bool hasWritePath() const { return !writeParts_.isEmpty(); }
    bool hasMethodPath() const { return !methodParts_.isEmpty(); }
    // Whether the node it is read from is the node or lies below it: a
    // deletion or re-creation of the node takes or brings back its value.
    bool isReadAtOrBelow(const QString& node) const;

    // Both re-register: the map's entry under the old read path goes, the
    // entry under the new one becomes this property.
    void setPath(const QString& path);
    void setPath(const QString& first, const QString& second);
    void setInstance(const QString& instance, quint8 index = 0);
    // The map is not touched.
    void setMethodPath(const QString& path);
    void setMethodPath(const QString& first, const QString& second);

    const QString& instance() const { return instance_; }
    quint8 instanceIndex() const { return index_; }
    void registerPath();

    // The property registered under the path, or null.
    static const Bx3Property* registeredAt(const QString& path);
    // Every read path in the map, in path order.
    static QStringList registeredPaths();

private:
    void reRegister(const QStringList& parts, const QString& instance, quint8 index);

    QStringList readParts_;
    QStringList writeParts_;  // no property of this program has one
    QStringList methodParts_;
    QString instance_;
    quint8 index_ = 0;
    QMap<QString, QString> textToValue_;
    QMap<QString, QString> valueToText_;
    QStringList optionTexts_;
};

// The protocol value of a display text for the property registered under
// the path; the text unchanged when none is.
QString bx3ValueForPath(const QString& path, const QString& text);
