/*
 * Builds the rows for one EDID and keeps them following whichever node path is chosen. Scrolling
 * the name wheel turns its id into a path, and chooseEdid() moves the rows and open nodes over to
 * it. The path in selectedEdid_ doubles as the flag that nodes are open, so choosing, deactivating
 * and node removal all test it first.
 */
#include "frontpanel/screens/ScreenEdidBase.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/PropertyTable.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PropertyDisplayLabelAudioInfo.h"

namespace {

constexpr int kWheelWidth = 55;

const char* const kWheelStyle =
    "*{ font-family: RobotoLight; font-size: 17px; color: #FFFFFF}"
    "*{ background-color: #2c2c2c}*[state=\"normal\"]{   border: 1px solid #000000}"
    "*[state=\"hovered\"]{  border: 1px solid #2d96e9}"
    "*[state=\"selected\"]{ border: 1px solid #2d96e9}";
const char* const kGlyphStyle =
    "*{ font-family: FontAwesome; font-size: 17px}*[state=\"normal\"]{   color: #000000}"
    "*[state=\"hovered\"]{  color: #000000}*[state=\"selected\"]{ color: #2d96e9}";
const QString kSortGlyph = QStringLiteral("\uF0DC");

}  // namespace

ScreenEdidBase::ScreenEdidBase(QWidget* parent, bool withDestination, const QString& saveText)
    : ScreenData(parent)
{
    nameWheel_ = addWheelRow(QStringLiteral("Name"));
    connect(nameWheel_, &ItemWheelListLabel::signalScrolled, this, &ScreenEdidBase::scrolled);
    addPropertyRow(QStringLiteral("Preferred Res."), &propEdidPreferredResolution, nullptr);
    addPropertyRow(QStringLiteral("Monitor Name"), &propEdidMonitorName, nullptr);
    addPropertyRow(QStringLiteral("Audio Info"), &propEdidAudioInfo, nullptr,
                   new PropertyDisplayLabelAudioInfo(this));
    // Without this row destinationWheel_ stays null, so its users have to check it, as restart()
    // does.
    if (withDestination) {
        destinationWheel_ = addWheelRow(QStringLiteral("Destination"));
    }
    if (!saveText.isEmpty()) {
        showSaveItem();
        saveLabel()->setText(saveText);
    }
    showBackItem();
}

ItemWheelListLabel* ScreenEdidBase::addWheelRow(const QString& caption)
{
    auto* glyph = new ItemLabel(this, true, false);
    glyph->setStyleSheet(QString::fromLatin1(kGlyphStyle));
    glyph->setText(kSortGlyph);
    auto* wheel = new ItemWheelListLabel(this, true);
    wheel->setFixedWidth(kWheelWidth);
    wheel->setStyleSheet(QString::fromLatin1(kWheelStyle));
    DataLine* row = addRow(caption, nullptr);
    row->addWidget(wheel);
    row->addWidget(glyph);
    // Leaving the wheel puts the row back in its hovered state.
    connect(wheel, &ItemLabel::signalDeselected, row->collection, &Collection::hover);
    return wheel;
}

QString ScreenEdidBase::idOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

void ScreenEdidBase::chooseEdid(const QString& path)
{
    // The old EDID's nodes are closed before the rows move to the new path; an empty path means
    // none were opened.
    if (!selectedEdid_.isEmpty()) {
        closeNodes();
    }
    selectedEdid_ = path;
    // The qualified call bypasses any subclass override of setInstance().
    ScreenData::setInstance(path);
    nameWheel_->setCurrent(idOf(path));
    getProperties();
    openNodes();
}

// Forgets the path without closing nodes, so an EDID still being followed has to be closed first,
// as setActive(false) does.
void ScreenEdidBase::restart()
{
    nameWheel_->clear();
    if (destinationWheel_ != nullptr) {
        destinationWheel_->clear();
    }
    selectedEdid_.clear();
}

void ScreenEdidBase::setActive(bool active)
{
    // The rows are read only once an EDID is chosen; subclasses list the ids.
    if (!active && !selectedEdid_.isEmpty()) {
        closeNodes();
    }
}

void ScreenEdidBase::nodeRemoved(const QString& node)
{
    ScreenData::nodeRemoved(node);
    // Removing a node above the chosen one counts too: with /EDID/C/C12 chosen, losing /EDID/C
    // also closes the screen.
    if (!selectedEdid_.isEmpty() && bx3IsAtOrBelow(selectedEdid_, node)) {
        NavigationManager::instance()->removeScreen(this);
    }
}

void ScreenEdidBase::scrolled()
{
    const QString id = nameWheel_->text();
    // The id's first character names the group node, so C12 becomes /EDID/C/C12, and idOf() turns
    // that back into C12.
    chooseEdid(QStringLiteral("/EDID/") + id.left(1) + QLatin1Char('/') + id);
}

void ScreenEdidBase::callAndClose(const char* method, const QString& parameters)
{
    // The request goes out before the screen is popped.
    call(QString::fromLatin1(method), parameters);
    NavigationManager::instance()->popScreen(this);
}
