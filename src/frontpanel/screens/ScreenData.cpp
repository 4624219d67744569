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

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegExp>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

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

void setColumnStretches(QGridLayout* grid)
{
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, column == 0 ? 0 : 1);
    }
}

// A grid keeps the rows its removed rows leave, empty: past twice as many
// as the list has and this many more, it is made anew (a reconnection
// leaves a list of hundreds empty, and the next listing would add as many
// rows again below).
constexpr int kSpareGridRows = 16;

constexpr int kWidgetDeletionSliceMs = 5;

Bx3Property* widgetProperty(QWidget* widget)
{
    auto* label = qobject_cast<PropertyDisplayLabel*>(widget);
    return label == nullptr ? nullptr : label->boundProperty;
}

}  // namespace

ScreenData::ScreenData(QWidget* parent) : Screen(parent), scroll_(new MyScroll(this))
{
    setColumnStretches(scroll_->grid);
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
    // A new widget is polished (its style sheet applied) by an event queued
    // for it: done here, the cost falls within the line that made the row,
    // not in one turn of the event loop after a whole slice of lines.
    row->icon->ensurePolished();
    row->caption->ensurePolished();

    connect(row->caption, &ItemLabel::signalHovered, scroll_, &MyScroll::hoverEvent);
    connect(row->caption, &ItemLabel::signalSelected, this, [this, row] { clicked(row); });
    rowsChanged();
    return row;
}

void ScreenData::placeInGrid(DataLine* row, int captionSpan)
{
    renewDoomedGrid();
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
    rowsChanged();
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

void ScreenData::removeRow(DataLine* row)
{
    const int index = rows_.indexOf(row);
    if (index >= 0) {
        removeRowAt(index);
    }
}

void ScreenData::removeAllRows()
{
    if (rows_.isEmpty()) {
        return;
    }
    while (!rows_.isEmpty()) {
        doomed_.append(takeRowAt(rows_.size() - 1));
    }
    if (deferToBurstEnd()) {
        relayoutPending_ = true;
        return;
    }
    // Row by row: the list may be going itself, its scroll area with it.
    for (DataLine* row : std::exchange(doomed_, {})) {
        deleteRow(row);
    }
    relayout();
}

void ScreenData::removeRowAt(int index)
{
    DataLine* row = takeRowAt(index);
    // Its widgets go at the burst's end, where a list emptied (a
    // reconnection) drops all of them at once. Nothing is drawn before.
    if (deferToBurstEnd()) {
        doomed_.append(row);
        relayoutPending_ = true;
        return;
    }
    deleteRow(row);
    relayout();
}

DataLine* ScreenData::takeRowAt(int index)
{
    DataLine* row = rows_.at(index);
    disconnect(targetConnections_.take(row));
    // An answer still in flight for this row must find none of its widgets.
    for (auto it = pathMap_.begin(); it != pathMap_.end();) {
        it = row->valueWidgets.contains(it.value()) ? pathMap_.erase(it) : std::next(it);
    }
    rows_.removeAt(index);
    cursor_.remove(row->collection);
    return row;
}

void ScreenData::deleteRow(DataLine* row)
{
    QGridLayout* grid = scroll_->grid;
    grid->removeWidget(row->icon);
    grid->removeWidget(row->caption);
    grid->removeItem(row->valueLayout);
    // A widget leaving the grid's widget has the grid look for it in every
    // row it holds: these are out of it already, and the look is skipped.
    grid->setEnabled(false);
    while (QLayoutItem* item = row->valueLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    delete row->icon;
    delete row->caption;
    grid->setEnabled(true);
    delete row->collection;
    delete row->valueLayout;
    delete row;
}

void ScreenData::deleteDoomedRows()
{
    const QList<DataLine*> doomed = std::exchange(doomed_, {});
    // Each removal from the grid looks through all its rows. A grid that
    // holds only removed rows goes in one piece instead, and their widgets
    // a slice of time at a time, each after the events queued meanwhile:
    // a key waits for a slice, not for hundreds of rows.
    if (!rows_.isEmpty() || scroll_->grid->count() != 3 * doomed.size()) {
        for (DataLine* row : doomed) {
            deleteRow(row);
        }
        return;
    }
    for (DataLine* row : doomed) {
        for (int i = 0; i < row->valueLayout->count(); ++i) {
            if (QWidget* widget = row->valueLayout->itemAt(i)->widget()) {
                doomedWidgets_.append(widget);
            }
        }
        doomedWidgets_.append(row->icon);
        doomedWidgets_.append(row->caption);
        delete row->collection;
        delete row;
    }
    // Not drawn meanwhile: a hidden list deletes what is left when it shows.
    if (isVisible()) {
        for (QWidget* widget : qAsConst(doomedWidgets_)) {
            widget->hide();
        }
    }
    gridDoomed_ = true;
    postSweep();
}

void ScreenData::postSweep()
{
    if (!sweepPosted_) {
        sweepPosted_ = true;
        QMetaObject::invokeMethod(this, &ScreenData::sweep, Qt::QueuedConnection);
    }
}

void ScreenData::sweep()
{
    sweepPosted_ = false;
    QElapsedTimer slice;
    slice.start();
    const auto enough = [&slice] { return slice.hasExpired(kWidgetDeletionSliceMs); };
    // The grid's items first, as many as the widgets: a new row needs an
    // empty grid.
    if (gridDoomed_) {
        QGridLayout* grid = scroll_->grid;
        while (grid->count() > 0 && !enough()) {
            delete grid->takeAt(grid->count() - 1);
        }
        if (grid->count() > 0) {
            postSweep();
            return;
        }
        renewDoomedGrid();
    }
    deleteDoomedWidgets(enough);
    if (!doomedWidgets_.isEmpty()) {
        postSweep();
    }
}

void ScreenData::renewDoomedGrid()
{
    if (gridDoomed_) {
        gridDoomed_ = false;
        // With the items and row layouts left; the widgets stay.
        setColumnStretches(scroll_->renewGrid());
    }
}

template <typename Enough>
void ScreenData::deleteDoomedWidgets(Enough enough)
{
    renewDoomedGrid();
    QGridLayout* grid = scroll_->grid;
    // None of them is in the grid: the grid need not look for them.
    grid->setEnabled(false);
    while (!doomedWidgets_.isEmpty() && !enough()) {
        delete doomedWidgets_.takeLast().data();
    }
    grid->setEnabled(true);
}

void ScreenData::rowsChanged()
{
    // Each size of the list costs a pass over all its rows: a listing of
    // hundreds done row by row would cost their square.
    if (deferToBurstEnd()) {
        relayoutPending_ = true;
    } else {
        relayout();
    }
}

bool ScreenData::deferToBurstEnd()
{
    Bx3Manager* bx3 = Bx3Manager::existingInstance();
    if (bx3 == nullptr || !bx3->isHandlingBurst()) {
        return false;
    }
    connect(bx3, &Bx3Manager::burstHandled, this, &ScreenData::endBurst, Qt::UniqueConnection);
    return true;
}

void ScreenData::endBurst()
{
    burstEnded();
}

void ScreenData::burstEnded()
{
    if (!doomed_.isEmpty()) {
        deleteDoomedRows();
    }
    if (relayoutPending_) {
        relayout();
    }
}

void ScreenData::relayout()
{
    // A hidden list is laid out when it shows, as Qt does its layouts: a
    // list of hundreds filled while another screen is up costs nothing
    // until it is opened.
    if (!isVisible()) {
        relayoutPending_ = true;
        return;
    }
    relayoutPending_ = false;
    QGridLayout* grid = scroll_->grid;
    // Only a grid of rows alone: a list that places widgets of its own in
    // the grid keeps them where they are.
    if (grid->rowCount() > 2 * rows_.size() + kSpareGridRows && grid->count() == 3 * rows_.size()) {
        compactGrid();
    }
    scroll_->widget()->adjustSize();
}

void ScreenData::showEvent(QShowEvent* event)
{
    deleteDoomedWidgets([] { return false; });
    if (relayoutPending_) {
        relayout();
    }
    Screen::showEvent(event);
}

void ScreenData::compactGrid()
{
    QGridLayout* old = scroll_->grid;
    QList<int> spans;
    for (DataLine* row : qAsConst(rows_)) {
        int gridRow = 0;
        int column = 0;
        int rowSpan = 0;
        int captionSpan = 1;
        old->getItemPosition(old->indexOf(row->caption), &gridRow, &column, &rowSpan, &captionSpan);
        spans.append(captionSpan);
        old->removeWidget(row->icon);
        old->removeWidget(row->caption);
        old->removeItem(row->valueLayout);
        // A grid deletes the layouts it owns.
        row->valueLayout->setParent(nullptr);
    }
    QGridLayout* grid = scroll_->renewGrid();
    setColumnStretches(grid);
    for (int i = 0; i < rows_.size(); ++i) {
        placeInGrid(rows_.at(i), spans.at(i));
    }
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
