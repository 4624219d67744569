#pragma once

#include "frontpanel/screens/ScreenData.h"

class ItemWheelListLabel;

// What the EDID viewer, switcher and saver share: the "Name" wheel over EDID
// ids, the three rows of the chosen EDID (read and followed only once one is
// chosen), and an optional "Destination" wheel. The id lists are read anew
// on every activation. When the chosen EDID's node is deleted the screen
// closes, back to the list, and sends nothing: a Switch or Save would act
// on an EDID the operator no longer sees.
class ScreenEdidBase : public ScreenData
{
    Q_OBJECT

public:
    // "Switch" or "Save" for the footer; empty for none.
    ScreenEdidBase(QWidget* parent, bool withDestination, const QString& saveText);

    // Shows the EDID at the node path and follows its rows.
    void chooseEdid(const QString& path);
    void setActive(bool active) override;
    void nodeRemoved(const QString& node) override;

    ItemWheelListLabel* nameWheel() const { return nameWheel_; }
    ItemWheelListLabel* destinationWheel() const { return destinationWheel_; }
    const QString& selectedEdid() const { return selectedEdid_; }

protected:
    static QString idOf(const QString& path);
    // Both wheels empty and nothing chosen.
    void restart();
    void callAndClose(const char* method, const QString& parameters);

protected slots:
    virtual void scrolled();

private:
    ItemWheelListLabel* addWheelRow(const QString& caption);

    QString selectedEdid_;
    ItemWheelListLabel* nameWheel_;
    ItemWheelListLabel* destinationWheel_ = nullptr;
};
