#pragma once

#include "frontpanel/protocol/Bx3Sink.h"
#include "frontpanel/screens/Screen.h"

class Bx3Property;
class ItemWheelListLabel;

// One wheel over the property's option texts, stopping at the first and
// the last. Return on the wheel writes the shown option and the editor
// stays open; Back and Escape close without writing. It reads the value at
// each opening and never subscribes. An error answered to that read shows
// "TBD", which stands still and writes nothing, until the next opening.
class ScreenWheel : public Screen, public Bx3Sink
{
    Q_OBJECT

public:
    explicit ScreenWheel(QWidget* parent = nullptr);

    // Called by the opening entry before the push: the wheel gets the
    // property's options and shows the first.
    void setProperty(Bx3Property* property);
    Bx3Property* property() const { return property_; }
    QString shownText() const;

    void setActive(bool active) override;
    void propertyReceived(const QString& path, const QString& value) override;
    void errorReceived(const QString& path, const QString& line) override;

private slots:
    void chosen();

private:
    Bx3Property* property_ = nullptr;
    ItemWheelListLabel* wheel_;
    // The answer to the read is still to come: an error before it answers
    // the read, one after it a write's.
    bool readPending_ = false;
    // The read answered an error: the wheel shows no option.
    bool valueLost_ = false;
};

// The one wheel editor; null until the screens are created.
extern ScreenWheel* screenWheel;
