#pragma once

#include "frontpanel/screens/ScreenData.h"

#include <QVector>

#include <array>
#include <memory>
#include <vector>

class StyledLabel;

// The ports of one layer and direction, one row per port with six icons
// (HDCP, embedded audio, signal, connected, muted, locked) that turn white
// while the daemon says so. The same 24 video and 88 audio ports on every
// frame: ports the daemon lacks stay grey, and an icon whose value the
// daemon no longer has (a pulled board) turns grey. Nothing here edits
// anything.
class ScreenInOutPorts : public ScreenData
{
    Q_OBJECT

public:
    static constexpr int kVideoPorts = 24;
    static constexpr int kAudioPorts = 88;
    static constexpr int kIconCount = 6;
    enum Icon { kHdcpIcon, kAudioIcon, kSignalIcon, kConnectedIcon, kMutedIcon, kLockedIcon };

    ScreenInOutPorts(QWidget* parent, bool input, bool video);
    ~ScreenInOutPorts() override;

    void valueReceived(const QString& path, const QString& value) override;
    void valueLost(const QString& path) override;

    int portCount() const { return icons_.size(); }
    // Row 0 is port 1.
    StyledLabel* icon(int row, Icon which) const { return icons_.at(row)[which]; }

public slots:
    void variantIdentified() {}

private:
    void setIconActive(int row, Icon which, bool active);
    // The icon of a port property's path, if it names one.
    void setPortIcon(const QString& path, bool on);

    QVector<std::array<StyledLabel*, kIconCount>> icons_;
    bool input_;
    bool video_;
    QString statusPath_;
    QString portPrefix_;
    std::vector<std::unique_ptr<Bx3Property>> properties_;
};
