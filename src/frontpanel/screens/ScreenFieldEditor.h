#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/Screen.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

class Bx3Property;
class ItemWheelRangeLabel;
class QGridLayout;

// The number editors (the address, the time and the date): columns of an
// up chevron, a number field and a down chevron with a separator between
// two columns, over Save and Back. The cursor visits the columns left to
// right; a selected column's field takes the keys until Return or Escape.
//
// The edited property is not owned: it is a global one or belongs to the
// screen whose entry opened the editor. Save writes the fields only once
// the answer of the current opening has filled them, never what an earlier
// opening (perhaps of another property) left in them. A value the daemon
// no longer has (an error answered to the read; for an editor that follows
// its node, the property or node deleted) empties the fields to "TBD", a
// step starting from the field's minimum, until a value fills them again;
// a node that comes back is read again.
class ScreenFieldEditor : public Screen, public Bx3Sink
{
    Q_OBJECT

public:
    struct Field
    {
        int minimum;
        int maximum;
        bool leadingZeros;
        int width;
    };

    // Called by the opening entry before the push.
    void setProperty(Bx3Property* property) { property_ = property; }
    Bx3Property* property() const { return property_; }
    // The texts the fields show, left to right.
    QStringList shownTexts() const;

    // The answer to the read fills the fields through fillFrom.
    void propertyReceived(const QString& path, const QString& value) override;
    // A value like an answer while the fields wait for one, and a change.
    void propertyAdded(const QString& path, const QString& value) override;
    void propertyRemoved(const QString& path) override;
    void errorReceived(const QString& path, const QString& line) override;
    void nodeRemoved(const QString& node) override;
    void nodeAdded(const QString& node) override;

protected:
    ScreenFieldEditor(QWidget* parent, std::initializer_list<Field> fields,
                      const QString& separator);

    bool isReadPath(const QString& path) const;
    // The property's value, as answered or notified.
    virtual void fillFrom(const QString& value) = 0;
    const QString& separator() const { return separator_; }
    // A new opening: the fields wait for the answer of its read again.
    void readValue();
    // Gives the parts to the fields, left to right, when there are as many
    // as fields; anything else changes nothing.
    void fill(const QStringList& parts);
    bool isFilled() const { return filled_; }
    // The shown texts joined by the separator.
    QString shownValue() const;
    // The value is gone: the fields read "TBD" and wait for a value.
    virtual void loseValue();

private:
    void addColumn(QGridLayout* grid, int column, const Field& field);

    Bx3Property* property_ = nullptr;
    QList<ItemWheelRangeLabel*> fields_;
    QString separator_;
    bool filled_ = false;
    // The answer to the read is still to come: an error before it answers
    // the read, one after it the write's.
    bool readPending_ = false;
};
