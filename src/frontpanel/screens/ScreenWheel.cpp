/*
 * Edits a property by picking one of its option texts on a wheel between two chevrons. setProperty
 * loads the options, activation then asks the daemon for the current value, and the answer turns
 * the wheel to it. Choosing on the wheel writes the text it shows. Two flags shared by these steps
 * tell a failed read from a failed write and block writing while no value is known.
 */
#include "frontpanel/screens/ScreenWheel.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/EditorLook.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/ItemWheelListLabel.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kWheelSpacing = 8;
constexpr int kWheelScreenWidth = 280;
constexpr int kWheelHeight = 35;

}  // namespace

ScreenWheel* screenWheel = nullptr;

ScreenWheel::ScreenWheel(QWidget* parent)
    : Screen(parent), wheel_(new ItemWheelListLabel(this, false))
{
    auto* box = new QVBoxLayout;
    box->setSpacing(kWheelSpacing);
    auto* collection = new Collection(this);
    ItemLabel* up = makeEditorChevron(this, IconGlyphs::kChevronUp);
    ItemLabel* down = makeEditorChevron(this, IconGlyphs::kChevronDown);
    wheel_->setFixedSize(kWheelScreenWidth, kWheelHeight);
    wheel_->setStyleSheet(QString::fromLatin1(kEditorFieldStyle));
    wheel_->setAlignment(Qt::AlignCenter);
    for (QWidget* widget :
         {static_cast<QWidget*>(up), static_cast<QWidget*>(wheel_), static_cast<QWidget*>(down)}) {
        collection->add(widget);
        box->addWidget(widget);
    }
    // Placed ahead of Save, so the cursor comes to the wheel before it.
    cursor_.insertBefore(saveItem(), collection);
    // A wheel that gives up the selection gets its hover mark back, together with the chevrons.
    connect(wheel_, &ItemLabel::signalDeselected, collection, &Collection::hover);
    connect(wheel_, &ItemLabel::signalChosen, this, &ScreenWheel::chosen);

    centreBody(box);
    showBackItem();
}

void ScreenWheel::setProperty(Bx3Property* property)
{
    property_ = property;
    // A loss belongs to the property edited before; the new one starts without it.
    valueLost_ = false;
    wheel_->setOptions(property != nullptr ? property->options() : QStringList());
}

QString ScreenWheel::shownText() const
{
    return wheel_->text();
}

void ScreenWheel::setActive(bool active)
{
    // The path comes from property_, so setProperty has to run before the screen is activated.
    if (active && property_ != nullptr) {
        get(property_->readPath());
        readPending_ = true;
    }
}

void ScreenWheel::propertyReceived(const QString& path, const QString& value)
{
    if (property_ != nullptr && path == property_->readPath()) {
        readPending_ = false;
        valueLost_ = false;
        wheel_->setCurrent(value);
    }
}

void ScreenWheel::errorReceived(const QString& path, const QString&)
{
    // With no read pending, an error on the same path answers a write, and the wheel keeps its
    // option.
    if (property_ == nullptr || path != property_->readPath() || !readPending_) {
        return;
    }
    readPending_ = false;
    valueLost_ = true;
    // No option: the wheel does not step from it.
    wheel_->setCurrent(QString::fromLatin1(PropertyDisplayLabel::kUnknownText));
}

void ScreenWheel::chosen()
{
    // After a failed read the wheel's text is the unknown marker, which must not reach the daemon
    // as a value.
    if (property_ != nullptr && !valueLost_) {
        write(*property_, wheel_->text());
    }
}
