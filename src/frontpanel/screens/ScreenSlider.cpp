/*
 * Edits one numeric property with a bar, value labels and an axis of marks. setProperty must come
 * before configure, which builds the second value's path from the property's node; activation then
 * reads the values and selects the bar. Received and changed values meet in handleValue, removals
 * and failed reads in loseValue. Movements of the bar go to the daemon through changed, which
 * leaves the value label to the value that comes back.
 */
#include "frontpanel/screens/ScreenSlider.h"

#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemSlider.h"
#include "frontpanel/widgets/MyWidget.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kInitialMinimum = 0;
constexpr int kInitialMaximum = 10;
constexpr int kInitialStep = 1;
const char* const kInitialValue = "3";
constexpr int kBarWidth = 270;
constexpr int kBarHeight = 10;
constexpr int kSpacing = 8;
constexpr int kIconSpacing = 10;
constexpr int kEndSpacing = 5;
constexpr int kAxisLabelWidth = 27;
constexpr int kDefaultAxisFontSize = 17;
// The marks enclose one interval fewer than their number, so the first falls on the minimum and
// the last on the maximum.
constexpr int kAxisDivisions = ScreenSlider::kAxisLabelCount - 1;

const char* const kSmallIconStyle = "*{ font-family: FontAwesome; font-size: 20px; color: #FFFFFF}";
const char* const kBigIconStyle = "*{ font-family: FontAwesome; font-size: 30px; color: #FFFFFF}";
const char* const kTickStyle = "*{ background-color: #464646}";
const char* const kAxisStyle = "*{ font-family: RobotoMedium; font-size: %1px; color: #FFFFFF}";

// The parameter keys of an entry's map.
const QString kSmallIcon = QStringLiteral("SmallIcon");
const QString kBigIcon = QStringLiteral("BigIcon");
const QString kMinValue = QStringLiteral("MinValue");
const QString kMaxValue = QStringLiteral("MaxValue");
const QString kStepSize = QStringLiteral("StepSize");
// The presence of this key is what counts; its value is not read.
const QString kGrowFromZero = QStringLiteral("GrowFromZero");
const QString kMiddleCaption = QStringLiteral("MiddleCaption");
// Also a mere switch: when present, the small icon takes the big icon's style.
const QString kIconSizeSame = QStringLiteral("IconSizeSame");
const QString kAxisFontSize = QStringLiteral("AxisFontSize");
const QString kSecondaryPropName = QStringLiteral("SecondaryPropName");
const QString kSecondaryPropCaption = QStringLiteral("SecondaryPropCaption");

// A number as the nearest integer (halves away from zero), anything else
// as it is; then a blank and the caption.
QString displayText(const QString& value, const QString& caption)
{
    bool number = false;
    const double v = value.toDouble(&number);
    // Adding zero turns a rounded -0 into 0.
    const QString shown =
        number && std::isfinite(v) ? QString::number(std::round(v) + 0.0, 'f', 0) : value;
    return shown + QLatin1Char(' ') + caption;
}

StyledLabel* bottomAligned(StyledLabel* label, const char* style, const QString& text)
{
    label->setStyleSheet(QString::fromLatin1(style));
    label->setText(text);
    label->setAlignment(Qt::AlignBottom);
    return label;
}

}  // namespace

ScreenSlider* screenSlider = nullptr;

ScreenSlider::ScreenSlider(QWidget* parent)
    : Screen(parent),
      bar_(new ItemSlider(this, kInitialMinimum, kInitialMaximum, kInitialStep)),
      smallIcon_(bottomAligned(new StyledLabel(this), kSmallIconStyle, IconGlyphs::kSunO)),
      bigIcon_(bottomAligned(new StyledLabel(this), kBigIconStyle, IconGlyphs::kSunO)),
      valueLabel_(bottomAligned(new StyledLabel(this), kBigIconStyle, QString())),
      secondaryLabel_(bottomAligned(new StyledLabel(this), kBigIconStyle, QString())),
      topRow_(new QHBoxLayout)
{
    auto* collection = new Collection(this);
    bar_->setFixedSize(kBarWidth, kBarHeight);
    bar_->setValue(QString::fromLatin1(kInitialValue));
    collection->add(bar_);
    cursor_.insertBefore(saveItem(), collection);
    // Slots run in the order they were connected, so the hover is back on the collection before
    // the screen hides.
    connect(bar_, &ItemSlider::signalDeselected, collection, &Collection::hover);
    connect(bar_, &ItemSlider::signalDeselected, this, &Screen::hideMe);
    connect(bar_, &ItemSlider::signalChanged, this, &ScreenSlider::changed);

    topRow_->setContentsMargins(0, 0, 0, 0);
    topRow_->addSpacing(kIconSpacing);
    topRow_->addWidget(smallIcon_, 0);
    topRow_->addSpacing(kIconSpacing);
    // Both value labels have stretch 1 and share the free width equally; a hidden second label
    // takes no part, which leaves the whole width to the first.
    topRow_->addWidget(valueLabel_, 1, Qt::AlignCenter);
    topRow_->addWidget(secondaryLabel_, 1, Qt::AlignCenter);
    topRow_->addSpacing(kIconSpacing);
    topRow_->addWidget(bigIcon_, 0);
    topRow_->addSpacing(kEndSpacing);

    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(kSpacing);
    barRow->addWidget(bar_);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addLayout(topRow_);
    column->addLayout(barRow);
    buildAxis(column);

    centreBody(column);
}

void ScreenSlider::buildAxis(QVBoxLayout* column)
{
    auto* axis = new QGridLayout;
    axis->setContentsMargins(0, 0, 0, 0);
    axis->setHorizontalSpacing(0);
    axis->setVerticalSpacing(kSpacing);
    for (int i = 0; i < kAxisLabelCount; ++i) {
        auto* tick = new MyWidget(this);
        tick->setFixedSize(1, kBarHeight);
        tick->setStyleSheet(QString::fromLatin1(kTickStyle));
        axis->addWidget(tick, 0, i + 1, Qt::AlignCenter);
        auto* label = new StyledLabel(this);
        label->setFixedWidth(kAxisLabelWidth);
        label->setAlignment(Qt::AlignCenter);
        // The index is a stand-by text until relabelAxis computes the marks from the real range.
        label->setText(QString::number(i));
        label->setStyleSheet(QString::fromLatin1(kAxisStyle).arg(kDefaultAxisFontSize));
        axis->addWidget(label, 1, i + 1, Qt::AlignCenter);
        axisLabels_.at(static_cast<std::size_t>(i)) = label;
    }
    // The empty columns on both sides take up the spare width, which keeps the marks together in
    // the middle. This is why the marks start at column 1.
    axis->setColumnStretch(0, 1);
    axis->setColumnStretch(kAxisLabelCount + 1, 1);
    column->addLayout(axis);
}

void ScreenSlider::setProperty(Bx3Property* property)
{
    // Setting the same property again keeps its known value, so a following configure does not
    // move the bar to the minimum.
    if (property != property_) {
        valueKnown_ = false;
        valueLost_ = false;
    }
    property_ = property;
}

void ScreenSlider::configure(const QMap<QString, QString>& parameters)
{
    // Icons, range and step keep their earlier setting when their key is missing, whereas the
    // other parameters fall back to a default at each call. An entry that needs a certain range
    // must therefore pass it.
    if (parameters.contains(kSmallIcon)) {
        smallIcon_->setText(parameters.value(kSmallIcon));
    }
    if (parameters.contains(kBigIcon)) {
        bigIcon_->setText(parameters.value(kBigIcon));
    }
    if (parameters.contains(kMinValue)) {
        bar_->setMinimum(parameters.value(kMinValue).toInt());
    }
    if (parameters.contains(kMaxValue)) {
        bar_->setMaximum(parameters.value(kMaxValue).toInt());
    }
    if (parameters.contains(kStepSize)) {
        bar_->setStep(parameters.value(kStepSize).toInt());
    }
    bar_->setGrowFromZero(parameters.contains(kGrowFromZero));
    middleCaption_ = parameters.value(kMiddleCaption);
    smallIcon_->setStyleSheet(
        QString::fromLatin1(parameters.contains(kIconSizeSame) ? kBigIconStyle : kSmallIconStyle));
    bigIcon_->setStyleSheet(QString::fromLatin1(kBigIconStyle));
    const int axisFontSize = parameters.contains(kAxisFontSize)
                                 ? parameters.value(kAxisFontSize).toInt()
                                 : kDefaultAxisFontSize;
    // Cleared first, so that an entry without a second property does not react to the path of the
    // one before. For the node /A/B and the name Gain the path becomes /A/B.Gain.
    secondaryPath_.clear();
    if (parameters.contains(kSecondaryPropName) && property_ != nullptr) {
        secondaryPath_ = bx3NodeOfPath(property_->readPath()) + QLatin1Char('.') +
                         parameters.value(kSecondaryPropName);
    }
    secondaryCaption_ = parameters.value(kSecondaryPropCaption);
    const bool showSecondary = parameters.contains(kSecondaryPropCaption);
    // The wanted state is kept in a flag because a widget's isVisible is also false while its
    // parent is hidden.
    if (showSecondary != secondaryShown_) {
        secondaryLabel_->setVisible(showSecondary);
        secondaryShown_ = showSecondary;
    }
    // Needs the new bounds, so it comes after the range has been set.
    relabelAxis(axisFontSize);
    // Until the property's first value the bar starts from the bottom of
    // the range, never from a value of another property or of no range.
    if (!valueKnown_) {
        bar_->setValue(QString::number(bar_->minimum()));
    }
}

void ScreenSlider::relabelAxis(int fontSize)
{
    // Single precision, halves away from zero: 0 to 255 reads 0, 26, 51 ...
    const float minimum = static_cast<float>(bar_->minimum());
    const float span = static_cast<float>(bar_->maximum()) - minimum;
    for (int i = 0; i < kAxisLabelCount; ++i) {
        // In a range from -50 to 50 with ten divisions, mark 3 stands at 100 * 3 / 10 - 50 = -20.
        const float mark =
            span * static_cast<float>(i) / static_cast<float>(kAxisDivisions) + minimum;
        StyledLabel* label = axisLabels_.at(static_cast<std::size_t>(i));
        label->setText(QString::number(std::lround(mark)));
        label->setStyleSheet(QString::fromLatin1(kAxisStyle).arg(fontSize));
    }
}

void ScreenSlider::setActive(bool active)
{
    if (!active || property_ == nullptr) {
        return;
    }
    readValues();
    if (secondaryPath_.isEmpty()) {
        // No answer will come for a second value, so the text left by an earlier entry is replaced
        // by the bare caption.
        showSecondaryValue(QString());
    }
    open(bx3NodeOfPath(property_->readPath()));
    // A renewal (after a reconnection) finds the bar selected already: a
    // second selection would leave it on the focus stack after closing.
    if (!NavigationManager::instance()->focusStack().contains(bar_)) {
        cursor_.selectCurrent();
    }
}

void ScreenSlider::readValues()
{
    get(property_->readPath());
    // Lets errorReceived tell a failed read from an error that arrives when no read is
    // outstanding.
    readPending_ = true;
    if (!secondaryPath_.isEmpty()) {
        get(secondaryPath_);
    }
}

bool ScreenSlider::holdsProperty(const QString& node) const
{
    return property_ != nullptr && property_->isReadAtOrBelow(node);
}

void ScreenSlider::propertyReceived(const QString& path, const QString& value)
{
    if (property_ != nullptr && path == property_->readPath()) {
        // The read is answered, so a later error on this path no longer makes the value count as
        // lost.
        readPending_ = false;
    }
    handleValue(path, value);
}

void ScreenSlider::propertyRemoved(const QString& path)
{
    loseValue(path);
}

// Path comparison alone is not enough here: secondaryPath_ is empty without a second value and
// would match an empty path. For the main property an error counts as a loss only while its read
// is pending, so a refused write leaves the shown value standing.
void ScreenSlider::errorReceived(const QString& path, const QString&)
{
    // The second value is only ever read.
    if (path == secondaryPath_ && !path.isEmpty()) {
        loseValue(path);
    }
    if (property_ != nullptr && path == property_->readPath() && readPending_) {
        readPending_ = false;
        loseValue(path);
    }
}

void ScreenSlider::nodeRemoved(const QString& node)
{
    // The lasting subscriptions include the nodes of earlier properties.
    if (holdsProperty(node)) {
        loseValue(property_->readPath());
        // Without a second value this path is empty, and the secondary branch of loseValue skips
        // it.
        loseValue(secondaryPath_);
    }
}

void ScreenSlider::nodeAdded(const QString& node)
{
    if (holdsProperty(node)) {
        // The returned node may hold other values, so both are requested; the main answer clears
        // valueLost_ through showValue.
        readValues();
    }
}

// Only the labels turn to the unknown text. The bar keeps its position and valueKnown_ stays set,
// while valueLost_ stops changed from writing a value computed from that position.
void ScreenSlider::loseValue(const QString& path)
{
    const QString unknown = QString::fromLatin1(PropertyDisplayLabel::kUnknownText);
    if (property_ != nullptr && path == property_->readPath()) {
        valueLost_ = true;
        valueLabel_->setText(displayText(unknown, middleCaption_));
    }
    if (!secondaryPath_.isEmpty() && path == secondaryPath_) {
        showSecondaryValue(unknown);
    }
}

void ScreenSlider::propertyChanged(const QString& path, const QString& value)
{
    handleValue(path, value);
}

void ScreenSlider::handleValue(const QString& path, const QString& value)
{
    if (property_ != nullptr && path == property_->readPath()) {
        showValue(value);
    }
    // A separate test rather than an else, so a second value that shares the main path is updated
    // too.
    if (!secondaryPath_.isEmpty() && path == secondaryPath_) {
        showSecondaryValue(value);
    }
}

void ScreenSlider::showValue(const QString& value)
{
    // From here on configure leaves the bar where it is, until setProperty brings another
    // property.
    valueKnown_ = true;
    valueLost_ = false;
    bar_->setValue(value);
    valueLabel_->setText(displayText(value, middleCaption_));
}

void ScreenSlider::showSecondaryValue(const QString& value)
{
    secondaryLabel_->setText(displayText(value, secondaryCaption_));
}

// Writes either a full value or a relative step, depending on the property's paths. With neither a
// method nor a write path, a bar at 40 and a delta of 5 write 45. With either of them, just one
// signed step is sent whatever the size of delta: a step of 5 and a delta of -15 send -5.
void ScreenSlider::changed(int delta)
{
    if (property_ == nullptr) {
        return;
    }
    if (!property_->hasMethodPath() && !property_->hasWritePath()) {
        // The new value would be built on one the daemon no longer has.
        if (valueLost_) {
            return;
        }
        // Widened before the addition, since the sum of two ints could overflow near the ends of
        // their range.
        write(*property_, QString::number(static_cast<long long>(bar_->value()) + delta));
        return;
    }
    const int step = bar_->step();
    // A relative step does not build on the shown value, so it is sent even while that value is
    // lost.
    write(*property_, QString::number(delta < 0 ? -static_cast<long long>(step) : step));
}

QString ScreenSlider::valueText() const
{
    // Includes the blank and the caption that displayText appended, not just the number.
    return valueLabel_->text();
}

QString ScreenSlider::secondaryValueText() const
{
    return secondaryLabel_->text();
}

QStringList ScreenSlider::axisTexts() const
{
    // The texts come in axis order, from the mark at the minimum to the one at the maximum.
    QStringList texts;
    for (const StyledLabel* label : axisLabels_) {
        texts.append(label->text());
    }
    return texts;
}
