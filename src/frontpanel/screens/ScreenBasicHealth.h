#pragma once

#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/widgets/HealthItemBase.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>

class PropertyDisplayLabelHealth;
class StatusLabel;

// A list of what one or more health nodes of the daemon report: a value row
// per measurement, in the order the answers arrive, and a row per
// sub-screen with its status word. Its own status comes from the nodes'
// overall state and from the worst known status of its sub-screens. It
// follows its nodes while connected, whether shown or not; a loss of the
// connection makes it unknown and empties it.
class ScreenBasicHealth : public ScreenData, public HealthItemBase
{
    Q_OBJECT

public:
    explicit ScreenBasicHealth(QWidget* parent = nullptr);
    ~ScreenBasicHealth() override;

    void propertyReceived(const QString& path, const QString& value) override;
    void valueReceived(const QString& path, const QString& value) override;
    void valueLost(const QString& path) override;

    // A status word that follows this screen's status; the caller places it.
    virtual StatusLabel* createStatusLabel();
    virtual void addHealthNode(const QString& node);
    virtual void applyHealthState(const QString& text);

    void openNode(const QString& node);
    void closeAllNodes();
    // Removes every row; sub-screens live on.
    virtual void clearEntries();
    void addSubmenu(const QString& caption, ScreenBasicHealth* child);
    void removeSubmenu(const QString& caption);
    ScreenBasicHealth* submenu(const QString& caption) const;

    // The row caption of a measurement property; empty for a rail of 0 V,
    // which gets no row.
    static QString measurementCaption(const QString& path);

signals:
    void sigHealthStatusChanged(HealthItemBase::HealthStatus status);

public slots:
    void setHealthStatus(HealthItemBase::HealthStatus status) override;

protected:
    // Also the measurements and each health node's overall state.
    QStringList shownPaths() const override;

protected slots:
    void submenuStatusChanged(HealthItemBase::HealthStatus status);
    void healthStatusChanged() override;
    virtual void connectionStateChanged(bool connected);

private:
    QSet<QString> openedNodes_;
    // The opened nodes whose properties are measurements and an overall
    // state; the others are opened for a property or two.
    QSet<QString> healthNodes_;
    QMap<QString, PropertyDisplayLabelHealth*> measurementLabels_;
    // Guarded: a sub-screen may go before the screen that lists it.
    QMap<QString, QPointer<ScreenBasicHealth>> submenus_;
};
