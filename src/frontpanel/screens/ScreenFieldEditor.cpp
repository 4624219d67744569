/*
 * Lays out number fields side by side and keeps them in step with one daemon property. readValue
 * requests the value, and the answer goes through the subclass's fillFrom, which can hand its
 * parts to fill. Notifications and errors for the same path either fill the fields or empty them.
 * The filled_ flag records whether the fields hold a value of the current opening, and
 * readPending_ whether an answer is still due.
 */
#include "frontpanel/screens/ScreenFieldEditor.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/EditorLook.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/ItemWheelRangeLabel.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kGridVerticalSpacing = 8;
constexpr int kGridHorizontalSpacing = 3;
constexpr int kFieldHeight = 35;

}  // namespace

ScreenFieldEditor::ScreenFieldEditor(QWidget* parent, std::initializer_list<Field> fields,
                                     const QString& separator)
    : Screen(parent), separator_(separator)
{
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(kGridVerticalSpacing);
    grid->setHorizontalSpacing(kGridHorizontalSpacing);
    // Fields take the even grid columns and separators the odd ones between them: the second field
    // is at column 2, so its separator goes to column 1. Three fields end up at 0, 2 and 4.
    int column = 0;
    for (const Field& field : fields) {
        if (column > 0) {
            auto* dot = new StyledLabel(this);
            dot->setStyleSheet(QString::fromLatin1(kEditorSeparatorStyle));
            dot->setAlignment(Qt::AlignCenter);
            dot->setText(separator);
            grid->addWidget(dot, 1, column - 1);
        }
        addColumn(grid, column, field);
        column += 2;
    }
    centreBody(grid);
    showSaveItem();
    showBackItem();
}

void ScreenFieldEditor::addColumn(QGridLayout* grid, int column, const Field& field)
{
    auto* collection = new Collection(this);
    ItemLabel* up = makeEditorChevron(this, IconGlyphs::kChevronUp);
    auto* number = new ItemWheelRangeLabel(this, field.minimum, field.maximum, false,
                                           field.leadingZeros, QString());
    number->setFixedSize(field.width, kFieldHeight);
    number->setStyleSheet(QString::fromLatin1(kEditorFieldStyle));
    number->setAlignment(Qt::AlignCenter);
    ItemLabel* down = makeEditorChevron(this, IconGlyphs::kChevronDown);
    collection->add(up);
    collection->add(number);
    collection->add(down);
    // Each new column goes in just before Save, so the cursor order matches the order of the
    // fields on screen.
    cursor_.insertBefore(saveItem(), collection);
    // When the field gives up the selection, the highlight goes back to its column, from where the
    // cursor can move on.
    connect(number, &ItemLabel::signalDeselected, collection, &Collection::hover);
    grid->addWidget(up, 0, column);
    grid->addWidget(number, 1, column);
    grid->addWidget(down, 2, column);
    fields_.append(number);
}

QStringList ScreenFieldEditor::shownTexts() const
{
    QStringList texts;
    for (const ItemWheelRangeLabel* field : fields_) {
        texts.append(field->text());
    }
    return texts;
}

QString ScreenFieldEditor::shownValue() const
{
    return shownTexts().join(separator_);
}

bool ScreenFieldEditor::isReadPath(const QString& path) const
{
    return property_ != nullptr && property_->readPath() == path;
}

void ScreenFieldEditor::readValue()
{
    // Texts left from an earlier opening may still be on screen, so they stop counting as a value
    // before the new read goes out. The property must be set by now, as it is used without a null
    // check.
    filled_ = false;
    get(property_->readPath());
    readPending_ = true;
}

void ScreenFieldEditor::propertyReceived(const QString& path, const QString& value)
{
    if (isReadPath(path)) {
        readPending_ = false;
        fillFrom(value);
    }
}

void ScreenFieldEditor::propertyAdded(const QString& path, const QString& value)
{
    // Once the fields are filled, an added value no longer overwrites them here. It is still
    // passed on as a change below, in both cases.
    if (isReadPath(path) && !filled_) {
        fillFrom(value);
    }
    propertyChanged(path, value);
}

void ScreenFieldEditor::propertyRemoved(const QString& path)
{
    if (isReadPath(path)) {
        loseValue();
    }
}

void ScreenFieldEditor::errorReceived(const QString& path, const QString&)
{
    // A refused write names the same path as a refused read. Without the pending flag it would
    // wipe the fields the user has just edited.
    if (isReadPath(path) && readPending_) {
        readPending_ = false;
        loseValue();
    }
}

void ScreenFieldEditor::nodeRemoved(const QString& node)
{
    // The node may also be one above the property's own, since removing it takes the property away
    // too.
    if (property_ != nullptr && property_->isReadAtOrBelow(node)) {
        loseValue();
    }
}

void ScreenFieldEditor::nodeAdded(const QString& node)
{
    if (property_ != nullptr && property_->isReadAtOrBelow(node)) {
        readValue();
    }
}

void ScreenFieldEditor::loseValue()
{
    for (ItemWheelRangeLabel* field : qAsConst(fields_)) {
        field->showNoValue(QString::fromLatin1(PropertyDisplayLabel::kUnknownText));
    }
    filled_ = false;
}

void ScreenFieldEditor::fill(const QStringList& parts)
{
    // A wrong number of parts leaves filled_ as it was, so a malformed first answer does not make
    // the editor count as filled.
    if (parts.size() != fields_.size()) {
        return;
    }
    for (int i = 0; i < parts.size(); ++i) {
        fields_.at(i)->setValue(parts.at(i));
    }
    filled_ = true;
}
