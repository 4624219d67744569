#include "frontpanel/screens/ScreenData.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/ScreenChoose.h"
#include "frontpanel/screens/ScreenConfirmLoadPreset.h"
#include "frontpanel/screens/ScreenConfirmSavePreset.h"
#include "frontpanel/screens/ScreenEdidViewer.h"
#include "frontpanel/screens/ScreenFieldEditor.h"
#include "frontpanel/screens/ScreenSlider.h"
#include "frontpanel/screens/ScreenWheel.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/DataLinePreset.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/MyScroll.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegExp>
#include <QSet>
#include <QVBoxLayout>

namespace {

constexpr int kDataMarginLeft = 10;
constexpr int kDataMarginRight = 3;
constexpr int kHeadingWidth = 270;

const char* const kCaptionStyle =
    "*{ font-family: RobotoMedium; font-size: 19px; color: #FFFFFF}"
    "*[state=\"hovered\"]{ color: #2d96e9}";
const char* const kHeadingStyle =
    "*{ font-family: RobotoBold; font-size: 19px; color: #AAAAAA; "
    "qproperty-alignment:AlignCenter}"
    "*[state=\"hovered\"]{ color: #2d96e9}";
// Seen only on the hovered row of the black screen.
const char* const kMarkerStyle =
    "*{ font-family: FontAwesome; font-size: %1px; color: #000000}"
    "*[state=\"hovered\"]{ color: #2d96e9}";
constexpr int kTargetMarkerSize = 15;
constexpr int kDotMarkerSize = 6;

// The full path of a node's child: "/A" and "B" give "/A/B", "/" and "B"
// give "/B".
QString childPath(const QString& node, const QString& child)
{
    return node.endsWith(QLatin1Char('/')) ? node + child : node + QLatin1Char('/') + child;
}

Bx3Property* widgetProperty(QWidget* widget)
{
    auto* label = qobject_cast<PropertyDisplayLabel*>(widget);
    return label == nullptr ? nullptr : label->boundProperty;
}

}  // namespace

ScreenData::ScreenData(QWidget* parent) : Screen(parent), scroll_(new MyScroll(this))
{
    for (int column = 0; column < 4; ++column) {
        scroll_->grid->setColumnStretch(column, column == 0 ? 0 : 1);
    }
    bodyLayout_->setContentsMargins(kDataMarginLeft, 0, kDataMarginRight, 0);
    bodyLayout_->addWidget(scroll_);
    mainLayout_->addLayout(headerLayout_);
    mainLayout_->addLayout(bodyLayout_);
    mainLayout_->addLayout(footerLayout_);
}

ScreenData::~ScreenData() = default;

DataLine* ScreenData::addTargetRow(const QString& caption, Screen* target)
{
    auto* row = new DataLine(this);
    if (target != nullptr) {
        targetConnections_.insert(row, connect(target, &Screen::pendingEntriesFinished, this,
                                               &ScreenData::childFinished));
    }
    return buildRow(row, caption, target, 1);
}

DataLine* ScreenData::addRow(const QString& caption, Screen* target)
{
    return addTargetRow(caption, target);
}

DataLine* ScreenData::addPropertyRow(const QString& caption, Bx3Property* property, Screen* target,
                                     PropertyDisplayLabel* valueWidget)
{
    DataLine* row = addTargetRow(caption, target);
    row->boundProperty = property;
    PropertyDisplayLabel* label =
        valueWidget != nullptr ? valueWidget : new PropertyDisplayLabel(this);
    label->boundProperty = property;
    row->addValueWidget(label);
    // Shown from the first answer on, without an instance being set.
    if (property != nullptr) {
        pathMap_.insert(property->readPath(), label);
    }
    return row;
}

DataLine* ScreenData::addHeadingRow(const QString& text)
{
    DataLine* row = buildRow(new DataLine(this), text, nullptr, 2);
    row->caption->setStyleSheet(QString::fromLatin1(kHeadingStyle));
    row->caption->setFixedWidth(kHeadingWidth);
    return row;
}

DataLine* ScreenData::buildRow(DataLine* row, const QString& caption, Screen* target,
                               int captionSpan)
{
    row->icon = new ItemLabel(this, false, false);
    row->icon->setStyleSheet(QString::fromLatin1(kMarkerStyle)
                                 .arg(target != nullptr ? kTargetMarkerSize : kDotMarkerSize));
    row->icon->setText(target != nullptr ? IconGlyphs::kChevronRight : IconGlyphs::kCircle);
    row->icon->setAlignment(Qt::AlignCenter);
    row->caption = new ItemLabel(this, false, false);
    row->caption->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    row->caption->setText(caption);
    row->collection = new Collection(this);
    row->valueLayout = new QHBoxLayout;
    row->target = target;
    row->setName(caption);

    rows_.append(row);
    cursor_.insertBefore(saveItem(), row->collection);
    row->collection->add(row->icon);
    row->collection->add(row->caption);

    placeInGrid(row, captionSpan);

    connect(row->caption, &ItemLabel::signalHovered, scroll_, &MyScroll::hoverEvent);
    connect(row->caption, &ItemLabel::signalSelected, this, [this, row] { clicked(row); });
    scroll_->widget()->adjustSize();
    return row;
}

void ScreenData::placeInGrid(DataLine* row, int captionSpan)
{
    QGridLayout* grid = scroll_->grid;
    const int r = grid->rowCount() - 1;
    grid->setRowStretch(r, 0);
    grid->addWidget(row->icon, r, 0);
    grid->addWidget(row->caption, r, 1, 1, captionSpan);
    grid->addLayout(row->valueLayout, r, 2);
    grid->setRowStretch(r + 1, 1);
}

void ScreenData::moveRow(DataLine* row, int index)
{
    const int from = rows_.indexOf(row);
    if (from < 0 || index < 0 || index >= rows_.size() || index == from) {
        return;
    }
    rows_.move(from, index);
    cursor_.remove(row->collection);
    const int next = index + 1;
    cursor_.insertBefore(next < rows_.size() ? rows_.at(next)->collection : saveItem(),
                         row->collection);
    // The grid has no insertion: the rows from the first one that moved
    // are placed again below the others, in list order; the grid rows
    // they leave stay empty, as a removed row's do.
    QGridLayout* grid = scroll_->grid;
    for (int i = qMin(from, index); i < rows_.size(); ++i) {
        DataLine* moved = rows_.at(i);
        int gridRow = 0;
        int column = 0;
        int rowSpan = 0;
        int captionSpan = 1;
        grid->getItemPosition(grid->indexOf(moved->caption), &gridRow, &column, &rowSpan,
                              &captionSpan);
        grid->removeWidget(moved->icon);
        grid->removeWidget(moved->caption);
        grid->removeItem(moved->valueLayout);
        placeInGrid(moved, captionSpan);
    }
    scroll_->widget()->adjustSize();
}

void ScreenData::removeRow(const QString& name)
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i)->name() == name) {
            removeRowAt(i);
            return;
        }
    }
}

void ScreenData::removeAllRows()
{
    while (!rows_.isEmpty()) {
        removeRowAt(0);
    }
}

void ScreenData::removeRowAt(int index)
{
    DataLine* row = rows_.at(index);
    disconnect(targetConnections_.take(row));
    // An answer still in flight for this row must find none of its widgets.
    for (auto it = pathMap_.begin(); it != pathMap_.end();) {
        it = row->valueWidgets.contains(it.value()) ? pathMap_.erase(it) : std::next(it);
    }
    QGridLayout* grid = scroll_->grid;
    grid->removeWidget(row->icon);
    grid->removeWidget(row->caption);
    grid->removeItem(row->valueLayout);
    rows_.removeAt(index);
    cursor_.remove(row->collection);
    while (QLayoutItem* item = row->valueLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete row->icon;
    delete row->caption;
    delete row->collection;
    delete row->valueLayout;
    delete row;
    scroll_->widget()->adjustSize();
}

void ScreenData::watchProperty(Bx3Property* property)
{
    watchedProperties_.append(property);
}

template <typename Each>
void ScreenData::forEachReadPath(Each each) const
{
    for (DataLine* row : rows_) {
        for (QWidget* widget : qAsConst(row->valueWidgets)) {
            const Bx3Property* property = widgetProperty(widget);
            if (property != nullptr && property->hasReadPath()) {
                each(property->readPath());
            }
        }
    }
    for (const Bx3Property* property : watchedProperties_) {
        if (property->hasReadPath()) {
            each(property->readPath());
        }
    }
}

template <typename Send>
void ScreenData::requestPass(bool byNode, Send send)
{
    // Each pass sends each text once; the next pass sends it again.
    QSet<QString> sent;
    forEachReadPath([byNode, &sent, &send](const QString& path) {
        const QString text = byNode ? bx3NodeOfPath(path) : path;
        if (!sent.contains(text)) {
            sent.insert(text);
            send(text);
        }
    });
}

void ScreenData::getProperties()
{
    requestPass(false, [this](const QString& path) { get(path); });
}

void ScreenData::openNodes()
{
    requestPass(true, [this](const QString& node) { open(node); });
}

void ScreenData::closeNodes()
{
    requestPass(true, [this](const QString& node) { Bx3Sink::close(node); });
}

void ScreenData::setActive(bool active)
{
    if (active) {
        getProperties();
        openNodes();
    } else {
        closeNodes();
    }
}

void ScreenData::propertyReceived(const QString& path, const QString& value)
{
    valueReceived(path, value);
    answerReceived(path, value);
}

void ScreenData::propertyChanged(const QString& path, const QString& value)
{
    valueReceived(path, value);
}

void ScreenData::valueReceived(const QString& path, const QString& value)
{
    for (QWidget* widget : pathMap_.values(path)) {
        Bx3Property* property = widgetProperty(widget);
        if (widget->isVisible() && property != nullptr && property->readPath() == path) {
            static_cast<StyledLabel*>(widget)->setText(property->toText(value));
        }
    }
}

void ScreenData::valueLost(const QString& path)
{
    for (QWidget* widget : pathMap_.values(path)) {
        auto* label = qobject_cast<PropertyDisplayLabel*>(widget);
        if (label != nullptr && label->boundProperty != nullptr &&
            label->boundProperty->readPath() == path) {
            label->showUnknown();
        }
    }
}

void ScreenData::propertyRemoved(const QString& path)
{
    valueLost(path);
}

void ScreenData::errorReceived(const QString& path, const QString&)
{
    if (path.contains(QLatin1Char(':'))) {
        return;  // a method's: no value of it is shown
    }
    // "pE /N.p": that value; "nE /N" (a GET of /N.*): every value of /N.
    if (path.contains(QLatin1Char('.'))) {
        valueLost(path);
    } else {
        loseNode(path);
    }
}

void ScreenData::childAdded(const QString& node, const QString& child)
{
    readNodeAgain(childPath(node, child));
}

void ScreenData::childRemoved(const QString& node, const QString& child)
{
    loseNode(childPath(node, child));
}

void ScreenData::nodeAdded(const QString& node)
{
    readNodeAgain(node);
}

void ScreenData::nodeRemoved(const QString& node)
{
    loseNode(node);
}

QStringList ScreenData::shownPaths() const
{
    QStringList paths;
    forEachReadPath([&paths](const QString& path) { paths.append(path); });
    return paths;
}

QStringList ScreenData::readPathsAtOrBelow(const QString& node) const
{
    QStringList paths;
    for (const QString& path : shownPaths()) {
        const QString pathNode = bx3NodeOfPath(path);
        const bool below = pathNode == node || node == QLatin1String("/") ||
                           pathNode.startsWith(node + QLatin1Char('/'));
        if (below && !paths.contains(path)) {
            paths.append(path);
        }
    }
    return paths;
}

void ScreenData::loseNode(const QString& node)
{
    for (const QString& path : readPathsAtOrBelow(node)) {
        valueLost(path);
    }
}

void ScreenData::readNodeAgain(const QString& node)
{
    for (const QString& path : readPathsAtOrBelow(node)) {
        get(path);
    }
}

void ScreenData::answerReceived(const QString& path, const QString& value)
{
    if (value != QLatin1String(kPlaceholderVersion)) {
        return;
    }
    QRegExp digits(QStringLiteral("(\\d+)"));
    if (digits.indexIn(path) < 0) {
        return;
    }
    const int number = digits.cap(0).toInt();
    if (placeholderNumbers_.contains(number)) {
        return;
    }
    placeholderNumbers_.append(number);
    setInstance(QString());
}

void ScreenData::setInstance(const QString& instance)
{
    for (DataLine* row : qAsConst(rows_)) {
        if (row->instanceIndex() == 0) {
            row->setInstance(instance, 0);
        }
    }
    for (DataLine* row : qAsConst(rows_)) {
        for (QWidget* widget : qAsConst(row->valueWidgets)) {
            Bx3Property* property = widgetProperty(widget);
            if (property != nullptr && property->instanceIndex() == 0) {
                property->setInstance(instance, 0);
            }
        }
    }
    rebuildPathMap();
}

void ScreenData::rebuildPathMap()
{
    pathMap_.clear();
    for (DataLine* row : qAsConst(rows_)) {
        for (QWidget* widget : qAsConst(row->valueWidgets)) {
            if (const Bx3Property* property = widgetProperty(widget)) {
                pathMap_.insert(property->readPath(), widget);
            }
        }
    }
}

void ScreenData::clicked(QObject* object)
{
    auto* row = qobject_cast<DataLine*>(object);
    if (row == nullptr || row->target == nullptr) {
        return;
    }
    row->target->setTitle(row->name());
    handRowTo(row, row->target);
    row->target->showMe();
}

void ScreenData::handRowTo(DataLine* row, Screen* target)
{
    if (auto* chooser = qobject_cast<ScreenChoose*>(target)) {
        chooser->setProperty(row->boundProperty);
    }
    if (auto* slider = qobject_cast<ScreenSlider*>(target)) {
        slider->setProperty(row->boundProperty);
        // The row's editor options are the slider's parameters.
        slider->configure(row->valueTexts());
    }
    // The address, time and date editors.
    if (auto* editor = qobject_cast<ScreenFieldEditor*>(target)) {
        editor->setProperty(row->boundProperty);
    }
    if (auto* wheel = qobject_cast<ScreenWheel*>(target)) {
        wheel->setProperty(row->boundProperty);
    }
    if (auto* list = qobject_cast<ScreenData*>(target)) {
        list->setInstance(row->instance());
    }
    if (auto* viewer = qobject_cast<ScreenEdidViewer*>(target)) {
        viewer->bindProperty(row->boundProperty);
    }
    if (auto* load = qobject_cast<ScreenConfirmLoadPreset*>(target)) {
        load->setPresetName(row->name());
    }
    auto* save = qobject_cast<ScreenConfirmSavePreset*>(target);
    auto* preset = qobject_cast<DataLinePreset*>(row);
    if (save != nullptr && preset != nullptr) {
        save->setPreset(preset->name(), PresetManager::instance()->presetExists(preset->name()),
                        preset->button());
    }
}

void ScreenData::childFinished()
{
    emit pendingEntriesFinished();
}
