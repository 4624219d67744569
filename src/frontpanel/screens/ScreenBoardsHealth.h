#pragma once

#include "frontpanel/screens/ScreenBasicHealth.h"

#include <QList>

// "IO Boards": one row per operational board of "/SYS", in slot order (the
// input boards, the output boards, the low-speed boards, each by number),
// however the boards come and go, each opening the board's own health
// node. It
// owns the boards' sub-screens and deletes each when its board stops being
// operational or the connection is lost.
class ScreenBoardsHealth : public ScreenBasicHealth
{
public:
    explicit ScreenBoardsHealth(QWidget* parent = nullptr);
    ~ScreenBoardsHealth() override;

    void propertyReceived(const QString& path, const QString& value) override;
    void valueReceived(const QString& path, const QString& value) override;
    void nodeReceived(const QString& path) override;
    void clearEntries() override;

protected:
    void connectionStateChanged(bool connected) override;

private:
    bool handleBoardStatus(const QString& path, const QString& value);
    // Where the board's row goes among the rows listed now.
    int slotPlace(const QString& name) const;

    QList<ScreenBasicHealth*> boards_;
};
