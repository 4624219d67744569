/*
 * Fills a reusable set of rows with a property's option texts and keeps a mark on the row whose
 * text equals the current value. setProperty prepares the rows, setActive opens the node and asks
 * for the value, and showValue moves the mark. rowMap_ leads from an option text to its row, and
 * currentValue_ remembers the text marked last, so that the old mark can be taken off before a new
 * one is set. A selection changes neither of them; it only writes.
 */
#include "frontpanel/screens/ScreenChoose.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/widgets/ChooseLine.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/MyScroll.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kBodyMarginLeft = 10;
constexpr int kBodyMarginRight = 3;
constexpr int kIconWidth = 13;
// The style property that marks the current value's row.
const char* const kSetProperty = "set";

// The green rule asks for the normal state too, so the current value's row still turns blue while
// hovered.
const char* const kOptionTextStyle =
    "*{ font-family: RobotoMedium; font-size: 19px}"
    "*[state=\"normal\"]{  color: #FFFFFF}"
    "*[state=\"hovered\"]{ color: #2d96e9}"
    "*[state=\"normal\"][set=\"true\"]{ color: #44da6e}";
// An unset icon is black unless hovered, so on a black screen its circle shows only under the
// cursor.
const char* const kOptionIconStyle =
    "*{ font-family: FontAwesome; font-size: 15px}"
    "*[state=\"normal\"]{  color: #000000}"
    "*[state=\"hovered\"]{ color: #2d96e9}"
    "*[state=\"normal\"][set=\"true\"]{ color: #44da6e}";

}  // namespace

ScreenChoose* screenChoose = nullptr;

ScreenChoose::ScreenChoose(QWidget* parent) : Screen(parent), scroll_(new MyScroll(this))
{
    bodyLayout_->addWidget(scroll_, 0);
    bodyLayout_->setContentsMargins(kBodyMarginLeft, 0, kBodyMarginRight, 0);
    mainLayout_->addLayout(headerLayout_);
    mainLayout_->addLayout(bodyLayout_);
    mainLayout_->addLayout(footerLayout_);
    showBackItem();
}

void ScreenChoose::addRow()
{
    auto* icon = new ItemLabel(this, false, false);
    auto* text = new ItemLabel(this, false, false);
    auto* collection = new Collection(this);
    text->setStyleSheet(QString::fromLatin1(kOptionTextStyle));
    icon->setStyleSheet(QString::fromLatin1(kOptionIconStyle));
    icon->setFixedWidth(kIconWidth);
    icon->setAlignment(Qt::AlignCenter);

    auto* row = new ChooseLine(this);
    row->text = text;
    row->icon = icon;
    row->collection = collection;
    rows_.append(row);

    // Going in just before the save item each time keeps the cursor's order the same as the order
    // of the rows on the screen.
    cursor_.insertBefore(saveItem(), collection);
    collection->add(icon);
    collection->add(text);

    QGridLayout* grid = scroll_->grid;
    // The last grid row is an empty one that takes the spare height. With r = 3 the new widgets go
    // into row 2, which loses its stretch, and row 3 becomes the empty stretching one, so the rows
    // stay packed at the top.
    const int r = grid->rowCount();
    grid->setRowStretch(r - 1, 0);
    grid->addWidget(icon, r - 1, 0);
    grid->addWidget(text, r - 1, 1);
    grid->setRowStretch(r, 1);

    connect(icon, &ItemLabel::signalNormaled, this, &ScreenChoose::updateIconText);
    connect(icon, &ItemLabel::signalHovered, this, &ScreenChoose::updateIconText);
    connect(text, &ItemLabel::signalSelected, this, &ScreenChoose::selectedLabel);
    connect(text, &ItemLabel::signalHovered, scroll_, &MyScroll::hoverEvent);
}

void ScreenChoose::setProperty(Bx3Property* property)
{
    property_ = property;
    // Rows are reused, so a mark left from the previous property would otherwise appear on an
    // option of this one. A null property stops at this: all rows stay hidden.
    for (ChooseLine* row : qAsConst(rows_)) {
        cursor_.hideCollection(row->collection);
        row->text->setStyleProperty(kSetProperty, false);
        row->icon->setStyleProperty(kSetProperty, false);
    }
    const QStringList options = property != nullptr ? property->options() : QStringList();
    rowMap_.clear();
    while (rows_.size() < options.size()) {
        addRow();
    }
    // With five rows made earlier and three options now, rows 0 to 2 are filled and shown, and
    // rows 3 and 4 stay hidden.
    for (int i = 0; i < options.size(); ++i) {
        ChooseLine* row = rows_.at(i);
        row->text->setText(options.at(i));
        // Should two options have the same text, the later row replaces the earlier one here and
        // is the one that gets marked.
        rowMap_.insert(options.at(i), row);
        cursor_.showCollection(row->collection, false);
    }
    scroll_->widget()->adjustSize();
}

void ScreenChoose::setActive(bool active)
{
    if (property_ == nullptr) {
        return;
    }
    // The node is worked out anew on each call, so the property must not be exchanged while the
    // chooser is active: the close would then name the new property's node and leave the old one
    // open.
    const QString node = bx3NodeOfPath(property_->readPath());
    if (active) {
        open(node);
        get(property_->readPath());
    } else {
        Bx3Sink::close(node);
    }
}

bool ScreenChoose::isReadPath(const QString& path) const
{
    return property_ != nullptr && path == property_->readPath();
}

bool ScreenChoose::holdsProperty(const QString& node) const
{
    return property_ != nullptr && property_->isReadAtOrBelow(node);
}

void ScreenChoose::propertyReceived(const QString& path, const QString& value)
{
    if (property_ != nullptr) {
        showValue(path, property_->toText(value));
    }
}

void ScreenChoose::propertyRemoved(const QString& path)
{
    if (isReadPath(path)) {
        loseValue();
    }
}

void ScreenChoose::nodeRemoved(const QString& node)
{
    if (holdsProperty(node)) {
        loseValue();
    }
}

void ScreenChoose::nodeAdded(const QString& node)
{
    if (holdsProperty(node)) {
        get(property_->readPath());
    }
}

void ScreenChoose::loseValue()
{
    // The mark comes off while currentValue_ still names its row; cleared first, it would leave
    // markRow nothing to find.
    markRow(currentValue_, false);
    currentValue_.clear();
}

void ScreenChoose::propertyChanged(const QString& path, const QString& value)
{
    if (property_ != nullptr) {
        showValue(path, property_->toText(value));
    }
}

void ScreenChoose::showValue(const QString& path, const QString& text)
{
    // The callers pass on values of any path; those of other properties are dropped here.
    if (property_ == nullptr || path != property_->readPath()) {
        return;
    }
    // The old text must be unmarked before it is overwritten. When the same value arrives again,
    // its row is unmarked and marked once more, and so ends up marked.
    markRow(currentValue_, false);
    currentValue_ = text;
    markRow(currentValue_, true);
}

void ScreenChoose::markRow(const QString& text, bool set)
{
    // An empty text, or a value that is not among the options, finds no row and changes nothing.
    ChooseLine* row = text.isEmpty() ? nullptr : rowMap_.value(text, nullptr);
    if (row == nullptr) {
        return;
    }
    row->text->setStyleProperty(kSetProperty, set);
    row->icon->setStyleProperty(kSetProperty, set);
    // Comes after the property is set, because updateIcon reads it back to choose the glyph.
    updateIcon(row->icon);
}

void ScreenChoose::updateIcon(ItemLabel* icon)
{
    // The flag is set as a bool, whose text form is "true"; an icon on which it was never set
    // gives an empty text and so counts as unset.
    const bool set = icon->property(kSetProperty).toString() == QLatin1String("true");
    icon->setText(set ? IconGlyphs::kCheckCircle : IconGlyphs::kCircleO);
}

void ScreenChoose::updateIconText()
{
    // One slot serves the icons of all rows, so the sender tells which one changed its state.
    if (auto* icon = qobject_cast<ItemLabel*>(sender())) {
        updateIcon(icon);
    }
}

void ScreenChoose::selectedLabel()
{
    auto* text = qobject_cast<ItemLabel*>(sender());
    if (text != nullptr && property_ != nullptr) {
        // The label's text is the option itself, so no index has to be looked up.
        write(*property_, text->text());
    }
}
