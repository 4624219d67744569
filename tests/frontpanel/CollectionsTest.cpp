/*
 * Checks how a cursor carries one hover mark along a list of collections, and how rows of widgets
 * are laid out and scrolled. The cursor tests compare two things: the collection the cursor names
 * as current, and the label whose `state` says hovered. These usually agree, but removing an
 * earlier collection can part them. The remaining tests use real Qt widgets: a collection passes
 * selection and visibility on to its widgets, a data line keeps its value widgets in front, and a
 * hovered row makes the scroll area bring it into view.
 */
#include "PanelTestSupport.h"
#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/CollectionCursor.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/MyScroll.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Collections of one label each; the label's `state` shows the mark.
class CursorTest : public ::testing::Test
{
protected:
    // Appending marks the first collection right away, so a test starts with index 0 hovered and
    // needs no next(). `wrap` decides whether moving past an end goes round or stays.
    void make(int count, bool wrap)
    {
        cursor_ = std::make_unique<CollectionCursor>(wrap);
        for (int i = 0; i < count; ++i) {
            labels_.push_back(std::make_unique<ItemLabel>(nullptr, false, false));
            collections_.push_back(std::make_unique<Collection>());
            collections_.back()->add(labels_.back().get());
            cursor_->append(collections_.back().get());
        }
    }
    // The index of the one hovered collection, -1 for none, -2 for several.
    int hovered() const
    {
        // The first hovered label sets the index and a second one turns it into -2, which further
        // ones leave as it is. Two marks at once therefore fail any comparison with an index.
        int found = -1;
        for (size_t i = 0; i < labels_.size(); ++i) {
            if (labels_[i]->property("state").toString() == QLatin1String("hovered")) {
                found = found == -1 ? static_cast<int>(i) : -2;
            }
        }
        return found;
    }
    // The cursor's own idea of its position, found by comparing pointers and independent of what
    // the labels show; -1 when it has no current collection.
    int current() const
    {
        for (size_t i = 0; i < collections_.size(); ++i) {
            if (cursor_->current() == collections_[i].get()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::vector<std::unique_ptr<ItemLabel>> labels_;
    std::vector<std::unique_ptr<Collection>> collections_;
    // Declared last and so destroyed first, while the collections and labels it works on still
    // exist.
    std::unique_ptr<CollectionCursor> cursor_;
};

}  // namespace

TEST_F(CursorTest, HiddenCollectionsAreSkipped)
{
    make(3, false);
    EXPECT_EQ(hovered(), 0);
    cursor_->hideCollection(collections_[1].get());
    cursor_->next();
    EXPECT_EQ(hovered(), 2);
    QSignalSpy hoveredAgain(labels_[2].get(), &ItemLabel::signalHovered);
    // There is nothing after index 2 and no wrap: the mark stays, but the label is hovered anew
    // and signals it once more.
    cursor_->next();
    EXPECT_EQ(hovered(), 2);
    EXPECT_EQ(hoveredAgain.count(), 1);
    cursor_->previous();
    EXPECT_EQ(hovered(), 0);
}

TEST_F(CursorTest, WrapGoesRoundBothWays)
{
    make(3, true);
    cursor_->hideCollection(collections_[0].get());
    EXPECT_EQ(hovered(), 1);
    // From 1 to 2, then round the end past the hidden 0 and back to 1. The previous() below goes
    // the other way, from 1 past 0 to 2.
    cursor_->next();
    cursor_->next();
    EXPECT_EQ(hovered(), 1);
    cursor_->previous();
    EXPECT_EQ(hovered(), 2);
}

TEST_F(CursorTest, HidingTheCurrentCollectionMovesTheMark)
{
    make(3, false);
    cursor_->hideCollection(collections_[0].get());
    EXPECT_EQ(hovered(), 1);
    cursor_->next();
    // Nothing shown follows index 2, so the mark falls back to 1. When index 0 was hidden above,
    // it moved forward instead.
    cursor_->hideCollection(collections_[2].get());
    EXPECT_EQ(hovered(), 1);
    EXPECT_FALSE(labels_[2]->isVisible() && labels_[2]->isVisibleTo(nullptr));
    cursor_->hideCollection(collections_[1].get());
    EXPECT_EQ(hovered(), -1);
    EXPECT_EQ(cursor_->current(), nullptr);
    // Nothing to select at the end.
    QSignalSpy selected(labels_[1].get(), &ItemLabel::signalSelected);
    // Without a current collection, selecting and moving on must do nothing.
    cursor_->selectCurrent();
    cursor_->next();
    EXPECT_EQ(selected.count(), 0);

    // Nothing was marked, so the collection that is shown again takes the mark at once.
    cursor_->showCollection(collections_[2].get(), false);
    EXPECT_EQ(hovered(), 2);
    EXPECT_FALSE(collections_[2]->isHidden());
}

TEST_F(CursorTest, RemovingKeepsThePositionIndex)
{
    make(4, false);
    cursor_->next();
    cursor_->next();
    EXPECT_EQ(current(), 2);
    cursor_->remove(collections_[0].get());
    // The index stays, so the mark names the collection after the old one.
    EXPECT_EQ(current(), 3);
    // Removing collection 0 turns the list into 1, 2, 3 with the position still 2, which now names
    // collection 3. The labels are not touched, so the mark stays on label 2.
    EXPECT_EQ(hovered(), 2);
    // Removing the current one moves the mark back first.
    cursor_->remove(collections_[3].get());
    // Collection 3 was current at position 2. The step back to position 1 names collection 2, so
    // position and mark agree again.
    EXPECT_EQ(current(), 2);
    EXPECT_EQ(hovered(), 2);
    cursor_->remove(collections_[1].get());
    // The list was 1, 2 with the position 1. Without collection 1 only one entry is left, position
    // 1 lies past its end, and there is no current collection although one remains.
    EXPECT_EQ(cursor_->current(), nullptr);
    EXPECT_EQ(cursor_->collections().size(), 1);
}

// The marked collection goes and none is shown before it: the mark moves
// to the one that followed, or to none when nothing shown is left.
TEST_F(CursorTest, RemovingTheFirstMarkedCollectionMarksTheNextOne)
{
    make(3, false);
    cursor_->hideCollection(collections_[2].get());
    ASSERT_EQ(current(), 0);
    cursor_->remove(collections_[0].get());
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(labels_[1]->property("state").toString(), "hovered");
    // Only the hidden collection 2 is left, and a hidden one can't take the mark.
    cursor_->remove(collections_[1].get());
    EXPECT_EQ(cursor_->current(), nullptr);
}

TEST_F(CursorTest, InsertingStartsOverAtTheFirstShownCollection)
{
    make(2, false);
    cursor_->next();
    Collection inserted;
    ItemLabel label(nullptr, false, false);
    inserted.add(&label);
    // The mark was on index 1. Inserting sends it back to the first shown collection, not to the
    // new one, which takes index 1 in the list.
    cursor_->insertBefore(collections_[1].get(), &inserted);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(hovered(), 0);
    EXPECT_EQ(cursor_->collections().at(1), &inserted);
    EXPECT_EQ(label.property("state").toString(), "normal");
}

TEST(CollectionTest, AddingTwiceIsHarmlessAndPlainWidgetsOnlyShowAndHide)
{
    Collection collection;
    ItemLabel item(nullptr, false, false);
    QLabel plain;
    collection.add(&item);
    collection.add(&item);
    collection.add(&plain);
    EXPECT_EQ(collection.widgets().size(), 2);
    QSignalSpy selected(&item, &ItemLabel::signalSelected);
    // The item was added twice but is held once, so one select() gives one signal. The plain
    // QLabel has no such signal and only follows hide and show.
    collection.select();
    EXPECT_EQ(selected.count(), 1);
    collection.hide();
    EXPECT_TRUE(collection.isHidden());
    EXPECT_TRUE(plain.isHidden());
    collection.show(false);
    EXPECT_FALSE(plain.isHidden());
}

TEST(DataLineTest, ValueWidgetsGoBeforeTheStretches)
{
    QWidget screen;
    DataLine row;
    // The row gets its layout and its collection from outside, and both have to be there before a
    // widget is added.
    row.valueLayout = new QHBoxLayout(&screen);
    row.collection = new Collection(&row);
    auto* first = new PropertyDisplayLabel(&screen);
    auto* second = new QLabel(&screen);
    auto* third = new QLabel(&screen);
    row.addValueWidget(first);
    row.addValueWidget(second);
    row.addWidget(third);
    // Three widgets and three stretches, one for each call. Both value widgets lie together in
    // front; the third widget comes after one stretch and is followed by the other two.
    ASSERT_EQ(row.valueLayout->count(), 6);
    EXPECT_EQ(row.valueLayout->itemAt(0)->widget(), first);
    EXPECT_EQ(row.valueLayout->itemAt(1)->widget(), second);
    EXPECT_NE(row.valueLayout->itemAt(2)->spacerItem(), nullptr);
    EXPECT_EQ(row.valueLayout->itemAt(3)->widget(), third);
    EXPECT_NE(row.valueLayout->itemAt(4)->spacerItem(), nullptr);
    EXPECT_NE(row.valueLayout->itemAt(5)->spacerItem(), nullptr);
    // addWidget() leaves the third label out of the value widgets, yet all three join the
    // collection and so follow its show and hide.
    EXPECT_EQ(row.valueWidgets.size(), 2);
    EXPECT_EQ(row.collection->widgets().size(), 3);

    row.setDisplayText(QStringLiteral("on"));
    EXPECT_EQ(first->text(), "on");
    // The same text again leaves the widget alone.
    first->setText(QStringLiteral("edited"));
    // The row compares with the text it was last given, not with what the widget shows now, so
    // "edited" survives.
    row.setDisplayText(QStringLiteral("on"));
    EXPECT_EQ(first->text(), "edited");
}

TEST(MyScrollTest, AHoveredRowScrollsIntoViewWithAMargin)
{
    MyScroll scroll;
    scroll.resize(300, 150);
    std::vector<ItemLabel*> rows;
    for (int i = 0; i < 20; ++i) {
        auto* label = new ItemLabel(nullptr, false, false);
        label->setText(QStringLiteral("Row %1").arg(i));
        // Twenty rows of 22 pixels need at least 440, far more than the 150 of the view, so row 12
        // starts out of sight.
        label->setFixedHeight(22);
        scroll.grid->addWidget(label, i, 0);
        QObject::connect(label, &ItemLabel::signalHovered, &scroll, &MyScroll::hoverEvent);
        rows.push_back(label);
    }
    scroll.show();
    // The layout needs a pass of the event loop before the geometry of the rows can be relied on.
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
    rows[12]->hover();
    // The geometry counts from the top of the content. Subtracting the scroll position gives the
    // place in the view, where the margin must still fit below the row.
    const int bottom = rows[12]->geometry().bottom() - scroll.verticalScrollBar()->value();
    EXPECT_GT(scroll.verticalScrollBar()->value(), 0);
    EXPECT_LE(bottom, scroll.viewport()->height() - MyScroll::kHoverMargin);
}

// A caption wider than the view (a preset name of 64 characters) is cut at
// the right edge: the rows keep their places and their narrow ends (the
// badges) stay in view, whichever row is hovered.
TEST(MyScrollTest, ALongRowIsCutAndTheListNeverScrollsSideways)
{
    MyScroll scroll;
    scroll.resize(300, 150);
    std::vector<ItemLabel*> captions;
    std::vector<StyledLabel*> badges;
    const QStringList names = {"Evening", QString(64, QLatin1Char('W')), "Zeta"};
    for (int i = 0; i < names.size(); ++i) {
        auto* caption = new ItemLabel(nullptr, false, false);
        caption->setText(names.at(i));
        auto* badge = new StyledLabel(nullptr);
        badge->setText(QString::number(i + 1));
        scroll.grid->addWidget(caption, i, 1);
        scroll.grid->addWidget(badge, i, 2);
        QObject::connect(caption, &ItemLabel::signalHovered, &scroll, &MyScroll::hoverEvent);
        captions.push_back(caption);
        badges.push_back(badge);
    }
    scroll.show();
    QCoreApplication::processEvents();
    // Taken before any hover, as the place the short caption has to keep.
    const int shortX = captions[0]->x();
    for (ItemLabel* hovered : {captions[1], captions[2], captions[0]}) {
        // The long caption comes first, since bringing all of it into view would be the strongest
        // reason to scroll sideways.
        hovered->hover();
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll.horizontalScrollBar()->value(), 0);
        EXPECT_EQ(scroll.widget()->width(), scroll.viewport()->width());
        EXPECT_EQ(captions[0]->x(), shortX);
        for (const StyledLabel* badge : badges) {
            EXPECT_LE(badge->geometry().right(), scroll.viewport()->width())
                << badge->text().toStdString();
            // The badge must keep its full width: the caption alone gives way when space is short.
            EXPECT_GE(badge->width(), badge->sizeHint().width()) << badge->text().toStdString();
        }
        // No cursor is at work here, so the mark has to be taken off by hand before the next row
        // is hovered.
        hovered->normal();
    }
    // Shows that the long caption really was too wide and got cut; otherwise the checks above
    // would prove little.
    EXPECT_LT(captions[1]->width(), captions[1]->sizeHint().width());
}
