#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/Screen.h"

#include <QList>
#include <QMap>
#include <QString>

class Bx3Property;
class ChooseLine;
class ItemLabel;
class MyScroll;

// The option chooser: one row per option text of the property, the row of
// the current value drawn green with a check. Selecting a row writes its
// option at once and the chooser stays open; the mark moves when the
// daemon's answer or change comes back. It follows the property's node
// exactly while it is on top. A value the daemon no longer has (its
// property or node deleted) marks no row, as at an opening whose read
// answers an error, and a node that comes back is read again. Rows are
// made when a property needs more than there are, and only hidden when one
// needs fewer.
class ScreenChoose : public Screen, public Bx3Sink
{
    Q_OBJECT

public:
    explicit ScreenChoose(QWidget* parent = nullptr);

    // Called by the opening entry before the push: the rows show the
    // property's options.
    void setProperty(Bx3Property* property);
    Bx3Property* property() const { return property_; }
    const QList<ChooseLine*>& rows() const { return rows_; }
    const QString& currentValueText() const { return currentValue_; }

    void setActive(bool active) override;
    void propertyReceived(const QString& path, const QString& value) override;
    void propertyChanged(const QString& path, const QString& value) override;
    void propertyRemoved(const QString& path) override;
    void nodeRemoved(const QString& node) override;
    void nodeAdded(const QString& node) override;
    // Both answers end here, with the value's display text.
    virtual void showValue(const QString& path, const QString& text);

private slots:
    void selectedLabel();
    void updateIconText();

private:
    void addRow();
    bool isReadPath(const QString& path) const;
    // Whether the node holds the property.
    bool holdsProperty(const QString& node) const;
    // No row is marked.
    void loseValue();
    void markRow(const QString& text, bool set);
    static void updateIcon(ItemLabel* icon);

    MyScroll* scroll_;
    Bx3Property* property_ = nullptr;
    QMap<QString, ChooseLine*> rowMap_;
    QList<ChooseLine*> rows_;
    QString currentValue_;
};

// The one option chooser; null until the screens are created.
extern ScreenChoose* screenChoose;
