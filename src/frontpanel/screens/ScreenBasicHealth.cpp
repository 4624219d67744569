/*
 * Shows the health of device nodes and passes one combined status up a tree of menus. Incoming
 * properties are sorted by path and form: an overall state sets this screen's status, a value with
 * limits gets a measurement row, and the rest goes to ScreenData. The status signal drives the
 * label in the parent's row and makes the parent work out its own status. A lost connection drops
 * status, nodes and rows together.
 */
#include "frontpanel/screens/ScreenBasicHealth.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/PropertyDisplayLabelHealth.h"
#include "frontpanel/widgets/StatusLabel.h"

namespace {

constexpr const char* kOverallState = "OverallHealthState";
// More separators than this make a measurement with its limits.
constexpr int kMaxPlainSeparators = 3;

}  // namespace

ScreenBasicHealth::ScreenBasicHealth(QWidget* parent) : ScreenData(parent)
{
    connect(Bx3Manager::instance(), &Bx3Manager::connectionStateChanged, this,
            &ScreenBasicHealth::connectionStateChanged);
    showBackItem();
}

ScreenBasicHealth::~ScreenBasicHealth()
{
    closeAllNodes();
    clearEntries();
}

// Uses the last part of the dotted path. "Voltage_3V3" becomes "3.3V", "Voltage_1V05" becomes
// "1.05V" and "Voltage_12V" becomes "12.0V"; a voltage name without an underscore or a V after it
// stays as it is.
QString ScreenBasicHealth::measurementCaption(const QString& path)
{
    QString name = path.section(QLatin1Char('.'), -1);
    if (name.startsWith(QLatin1String("Temperature"))) {
        return QStringLiteral("Temp\u00B0C");
    }
    if (!name.startsWith(QLatin1String("Voltage"))) {
        return name;
    }
    const int underscore = path.indexOf(QLatin1Char('_'));
    if (underscore <= 0) {
        return name;
    }
    const QString rail = path.mid(underscore + 1);
    // The empty caption tells propertyReceived() to make no row.
    if (rail == QLatin1String("0V0")) {
        return QString();
    }
    const int v = rail.indexOf(QLatin1Char('V'));
    if (v < 0) {
        return name;
    }
    if (rail.endsWith(QLatin1Char('V'))) {
        return rail.left(v) + QStringLiteral(".0V");
    }
    return rail.left(v) + QLatin1Char('.') + rail.mid(v + 1) + QLatin1Char('V');
}

void ScreenBasicHealth::propertyReceived(const QString& path, const QString& value)
{
    // Four or more semicolons mark a measurement, as in "5;1;2;8;9"; a value with three or fewer
    // is not one.
    if (!measurementLabels_.contains(path) && value.count(QLatin1Char(';')) > kMaxPlainSeparators) {
        const QString caption = measurementCaption(path);
        if (caption.isEmpty()) {
            return;
        }
        auto* label = new PropertyDisplayLabelHealth(parentWidget());
        label->setText(value);
        // From now on valueReceived() and valueLost() find the label by this path and do not hand
        // the path to ScreenData.
        measurementLabels_.insert(path, label);
        addRow(caption, nullptr)->addValueWidget(label);
        return;
    }
    if (path.endsWith(QLatin1String(kOverallState))) {
        applyHealthState(value);
        return;
    }
    ScreenData::propertyReceived(path, value);
}

void ScreenBasicHealth::valueReceived(const QString& path, const QString& value)
{
    if (path.endsWith(QLatin1String(kOverallState))) {
        applyHealthState(value);
    } else if (PropertyDisplayLabelHealth* label = measurementLabels_.value(path)) {
        label->setText(value);
    } else {
        ScreenData::valueReceived(path, value);
    }
}

void ScreenBasicHealth::valueLost(const QString& path)
{
    if (path.endsWith(QLatin1String(kOverallState))) {
        setHealthStatus(unknown);
    } else if (PropertyDisplayLabelHealth* label = measurementLabels_.value(path)) {
        label->showUnknown();
    } else {
        ScreenData::valueLost(path);
    }
}

QStringList ScreenBasicHealth::shownPaths() const
{
    QStringList paths = ScreenData::shownPaths() + measurementLabels_.keys();
    // The overall state sets the status and has no row, so its paths are added separately.
    for (const QString& node : healthNodes_) {
        paths.append(node + QLatin1Char('.') + QLatin1String(kOverallState));
    }
    return paths;
}

// Made by the child but placed in the parent's row, which thus follows the child's status.
StatusLabel* ScreenBasicHealth::createStatusLabel()
{
    auto* label = new StatusLabel(parentWidget());
    connect(this, &ScreenBasicHealth::sigHealthStatusChanged, label, &StatusLabel::setHealthStatus);
    return label;
}

void ScreenBasicHealth::addHealthNode(const QString& node)
{
    // Adding a node twice opens it once, through openNode(), but asks for its properties again.
    healthNodes_.insert(node);
    openNode(node);
    get(node + QStringLiteral(".*"));
}

void ScreenBasicHealth::applyHealthState(const QString& text)
{
    // Case does not matter; any other text, the empty one included, counts as unknown.
    const QString upper = text.toUpper();
    if (upper == QLatin1String("ERROR")) {
        setHealthStatus(error);
    } else if (upper == QLatin1String("WARNING")) {
        setHealthStatus(warning);
    } else if (upper == QLatin1String("OK")) {
        setHealthStatus(normal);
    } else {
        setHealthStatus(unknown);
    }
}

void ScreenBasicHealth::openNode(const QString& node)
{
    // One open per node, matched by the one close in closeAllNodes().
    if (!openedNodes_.contains(node)) {
        openedNodes_.insert(node);
        open(node);
    }
}

void ScreenBasicHealth::closeAllNodes()
{
    // Copied because the sets are emptied first, even when no client is left; a later
    // addHealthNode() then opens its node anew.
    const QSet<QString> nodes = openedNodes_;
    openedNodes_.clear();
    healthNodes_.clear();
    // A screen that outlives the protocol client has nothing left to close.
    if (Bx3Manager::existingInstance() == nullptr) {
        return;
    }
    for (const QString& node : nodes) {
        Bx3Sink::close(node);
    }
}

void ScreenBasicHealth::clearEntries()
{
    // Disconnected first, so that a child changing later cannot set the status of a screen that no
    // longer lists it. Pointers to destroyed children are null.
    for (const QPointer<ScreenBasicHealth>& child : qAsConst(submenus_)) {
        if (child != nullptr) {
            disconnect(child, &ScreenBasicHealth::sigHealthStatusChanged, this,
                       &ScreenBasicHealth::submenuStatusChanged);
        }
    }
    // Emptied before the rows go, so that no path still leads to the label of a removed row.
    measurementLabels_.clear();
    submenus_.clear();
    removeAllRows();
}

void ScreenBasicHealth::addSubmenu(const QString& caption, ScreenBasicHealth* child)
{
    // The caption is the key: a second submenu of the same name replaces the first, with its row
    // and connection.
    if (submenus_.contains(caption)) {
        removeSubmenu(caption);
    }
    DataLine* row = addRow(caption, child);
    row->addWidget(child->createStatusLabel());
    connect(child, &ScreenBasicHealth::sigHealthStatusChanged, this,
            &ScreenBasicHealth::submenuStatusChanged);
    submenus_.insert(caption, child);
}

void ScreenBasicHealth::removeSubmenu(const QString& caption)
{
    if (!submenus_.contains(caption)) {
        return;
    }
    // Null if the child has been destroyed; the row must go all the same.
    if (ScreenBasicHealth* child = submenus_.take(caption)) {
        disconnect(child, &ScreenBasicHealth::sigHealthStatusChanged, this,
                   &ScreenBasicHealth::submenuStatusChanged);
    }
    removeRow(caption);
}

ScreenBasicHealth* ScreenBasicHealth::submenu(const QString& caption) const
{
    return submenus_.value(caption);
}

void ScreenBasicHealth::setHealthStatus(HealthItemBase::HealthStatus newStatus)
{
    HealthItemBase::setHealthStatus(newStatus);
}

void ScreenBasicHealth::healthStatusChanged()
{
    emit sigHealthStatusChanged(status);
}

// The greatest known status wins, so a child turning normal does not hide another that stands at a
// greater value. An incoming unknown is not compared and makes this screen unknown too, while
// other children that are unknown are skipped.
void ScreenBasicHealth::submenuStatusChanged(HealthItemBase::HealthStatus incoming)
{
    HealthStatus result = incoming;
    if (result != unknown) {
        for (const QPointer<ScreenBasicHealth>& child : qAsConst(submenus_)) {
            if (child != nullptr && child->status != unknown && child->status > result) {
                result = child->status;
            }
        }
    }
    setHealthStatus(result);
}

void ScreenBasicHealth::connectionStateChanged(bool connected)
{
    if (connected) {
        return;
    }
    // Sent first, so that labels and parent menus still connected hear of it before the rows go.
    // Reconnecting restores nothing here; nodes and submenus have to be added again.
    setHealthStatus(unknown);
    closeAllNodes();
    clearEntries();
}
