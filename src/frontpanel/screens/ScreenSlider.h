#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/Screen.h"

#include <QMap>
#include <QString>

#include <array>

class Bx3Property;
class ItemSlider;
class QHBoxLayout;
class QVBoxLayout;
class StyledLabel;

// The stepped numeric editor (the display brightness): a bar over an axis
// of eleven labels, an icon at each end, the value with its caption and
// perhaps a second property of the same node. The opening entry configures
// it (range, step, icons, captions) each time; keys absent from its map keep
// the previous configuration unless the table in configure says otherwise.
//
// Each step is written at once: the new value (a property without method or
// write path), or the signed step (through the method or the write path).
// The bar moves only when the answer or the change brings the value back.
// Until the first value of the edited property has arrived the bar stands
// at its minimum, so an early step stays within the range. A value the
// daemon no longer has (its property or node deleted, or an error answered
// to its read) reads "TBD", and a step that would write a new value writes
// nothing until a value comes again; a node that comes back is read again.
//
// Opened, the bar is selected and takes the keys; Return, Enter and Escape
// close the editor. The node stays subscribed after closing, so the hidden
// bar keeps following the daemon.
class ScreenSlider : public Screen, public Bx3Sink
{
    Q_OBJECT

public:
    static constexpr int kAxisLabelCount = 11;

    explicit ScreenSlider(QWidget* parent = nullptr);

    // Called by the opening entry before configure and the push.
    void setProperty(Bx3Property* property);
    Bx3Property* property() const { return property_; }
    // The entry's key-to-text map; relabels the axis.
    void configure(const QMap<QString, QString>& parameters);

    void setActive(bool active) override;
    void propertyReceived(const QString& path, const QString& value) override;
    void propertyChanged(const QString& path, const QString& value) override;
    void propertyRemoved(const QString& path) override;
    void errorReceived(const QString& path, const QString& line) override;
    void nodeRemoved(const QString& node) override;
    void nodeAdded(const QString& node) override;
    void showValue(const QString& value);
    void showSecondaryValue(const QString& value);

    const ItemSlider* bar() const { return bar_; }
    QString valueText() const;
    QString secondaryValueText() const;
    bool isSecondaryShown() const { return secondaryShown_; }
    const QString& secondaryPath() const { return secondaryPath_; }
    QStringList axisTexts() const;

private slots:
    void changed(int delta);

private:
    void handleValue(const QString& path, const QString& value);
    // Reads the edited value and the second one.
    void readValues();
    // Whether the node holds the edited property.
    bool holdsProperty(const QString& node) const;
    void loseValue(const QString& path);
    void buildAxis(QVBoxLayout* column);
    // Eleven marks from the minimum to the maximum, each the nearest integer.
    void relabelAxis(int fontSize);

    Bx3Property* property_ = nullptr;
    ItemSlider* bar_;
    StyledLabel* smallIcon_;
    StyledLabel* bigIcon_;
    StyledLabel* valueLabel_;
    StyledLabel* secondaryLabel_;
    std::array<StyledLabel*, kAxisLabelCount> axisLabels_{};
    QString middleCaption_;
    QString secondaryPath_;
    QString secondaryCaption_;
    bool secondaryShown_ = true;
    QHBoxLayout* topRow_;
    // A value of the edited property has reached the bar.
    bool valueKnown_ = false;
    // The daemon said that the edited value is gone.
    bool valueLost_ = false;
    // The answer to a read of the edited value is still to come: an error
    // before it answers the read, one after it a step's write.
    bool readPending_ = false;
};

// The one slider editor; null until the screens are created.
extern ScreenSlider* screenSlider;
