#pragma once

#include "frontpanel/screens/ScreenEdidBase.h"

// Browses the EDIDs of one group (the row that opens it names the group)
// with a wheel, showing the chosen one's resolution, name and audio.
class ScreenEdidViewer : public ScreenEdidBase
{
    Q_OBJECT

public:
    explicit ScreenEdidViewer(QWidget* parent = nullptr);

    // The group is the node of the property's read path, such as /EDID/F.
    void bindProperty(Bx3Property* property);
    void setActive(bool active) override;
    void nodeReceived(const QString& path) override;

protected slots:
    void scrolled() override;

private:
    QString group_;
};

// Made once, before the main menu; null until then.
extern ScreenEdidViewer* screenEdidViewer;
