/*
 * Checks properties that keep their value in an SQLite database as they change. A change runs from
 * the setter to a row in props, keyed by node row and property name, and is announced only once
 * stored; if the store fails, the old value comes back and the caller gets an error. The fixture
 * joins a real database, the shared PropertyDatabaseModel and a small node tree, while probes
 * opened on the same file look at the rows and alter them behind the property's back. Later tests
 * cover loading, lock order and concurrent first use.
 */
#include "objecttree/PropertyDatabaseContainer.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyLimitedInteger.h"
#include "objecttree/PropertyText.h"

#include "RecordingLog.h"
#include "RecordingNotificationGenerator.h"
#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using PersistedText = PropertyDatabaseContainer<PropertyText>;
using PersistedBool = PropertyDatabaseContainer<PropertyBool>;
using PersistedLimitedInteger = PropertyDatabaseContainer<PropertyLimitedInteger>;

// Also notes what the database held for the property when the change was
// announced.
class StoreCheckingGenerator : public RecordingNotificationGenerator
{
public:
    explicit StoreCheckingGenerator(const std::string& path) : path_(path) {}
    // Reads the file before recording the notification, at the moment a listener would hear of it.
    // Were the change announced before it was stored, the entry here would be the previous value
    // or empty.
    void addPropertyNotification(NotificationType type, Property* property) override
    {
        if (type == NOTIFICATION_CHG) {
            SqlProbe probe(path_);
            storedWhenAnnounced.push_back(probe.scalar(
                std::string("SELECT value FROM props WHERE prop='") + property->getName() + "';"));
        }
        RecordingNotificationGenerator::addPropertyNotification(type, property);
    }
    std::vector<std::string> storedWhenAnnounced;

private:
    std::string path_;
};

// Gives each test its own database file with node "P" under an unnamed root, which makes the
// stored path "/P". The model, its log pointer and the notification generator are shared by the
// whole program, so SetUp and TearDown have to point them at this fixture and away again.
class PropertyDatabaseContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path_ = dir_.file("settings.sqlite3");
        ASSERT_EQ(0, database_.open(path_.c_str(), false, nullptr, false));
        ASSERT_EQ(0, PropertyDatabaseModel::getInstance()->init(&database_));
        PropertyDatabaseModel::log = &log_;
        root_->addChildNode(node_);
        previous_ = Bx3Node::getNotificationGenerator();
        Bx3Node::setNotificationGenerator(&generator_);
        // Changes are announced while the node is open; the concurrency test closes it to keep the
        // generator out.
        EXPECT_EQ(node_->openNode(), BX3_OK);
    }
    void TearDown() override
    {
        // The generator and the log are members of this fixture, so the shared pointers to them
        // must be gone before it is destroyed.
        Bx3Node::setNotificationGenerator(previous_);
        PropertyDatabaseModel::log = nullptr;
        // Deleted while database_ still exists, because the model works on it. The next SetUp then
        // begins with a new instance.
        delete PropertyDatabaseModel::getInstance();
    }

    // Makes a property and puts it on the node, which gives it the path it is stored under. Test
    // and node share ownership, so the property can still be used after removeProperty.
    template <typename P, typename... Args>
    std::shared_ptr<P> attach(Args&&... args)
    {
        auto property = std::make_shared<P>(std::forward<Args>(args)...);
        node_->addProperty(property);
        return property;
    }

    // Sets a value through the node, as opposed to the typed setters that tests call on the
    // property itself. The node gets a writable buffer of kEchoSize, so the literal is copied
    // first; strncpy adds no terminator to a text that fills the buffer, hence the explicit one.
    Bx3ErrorCodes_t set(const char* name, const char* text)
    {
        char value[Bx3Node::kEchoSize];
        std::strncpy(value, text, sizeof value - 1);
        value[sizeof value - 1] = '\0';
        return node_->setPropertyValue(name, value, sizeof value);
    }

    std::string text(Property& property)
    {
        std::string out;
        EXPECT_EQ(property.getValueText(out), BX3_OK);
        return out;
    }

    // Joins each value to its node, so "/" and "P" come back as "/P". A value whose node row is
    // missing would drop out of the result.
    SqlProbe::Rows storedRows()
    {
        SqlProbe probe(path_);
        return probe.query(
            "SELECT nodes.parent || nodes.name, props.prop, props.value FROM props "
            "JOIN nodes ON nodes.id = props.nodeid ORDER BY props.prop;");
    }

    // Makes the database refuse every insert into props from now on, whichever connection it comes
    // from, because the trigger is part of the file. Rows already there stay, so store any
    // starting value before calling this.
    void refuseWrites()
    {
        SqlProbe probe(path_);
        ASSERT_TRUE(
            probe.run("CREATE TRIGGER refuse BEFORE INSERT ON props BEGIN SELECT RAISE(ABORT, "
                      "'full'); END;"));
    }

    // Counts inserts into props, including those a test makes through its own probe. An UPDATE of
    // props is not counted, so tests can alter a stored value unnoticed but must zero the counter
    // after an INSERT.
    void countWrites()
    {
        SqlProbe probe(path_);
        ASSERT_TRUE(
            probe.run("CREATE TABLE writes (n INTEGER); INSERT INTO writes VALUES (0);"
                      "CREATE TRIGGER counted AFTER INSERT ON props BEGIN UPDATE writes SET n = n "
                      "+ 1; END;"));
    }

    std::string writeCount()
    {
        SqlProbe probe(path_);
        return probe.scalar("SELECT n FROM writes;");
    }

    TemporaryDirectory dir_;
    std::string path_;
    Database database_;
    RecordingLog log_;
    // Asks dir_ for the path again because path_ is filled only in SetUp. dir_ has to be declared
    // before this member.
    StoreCheckingGenerator generator_{dir_.file("settings.sqlite3")};
    NotificationGeneratorInterface* previous_ = nullptr;
    std::shared_ptr<Bx3Node> root_ = std::make_shared<Bx3Node>("");
    std::shared_ptr<Bx3Node> node_ = std::make_shared<Bx3Node>("P");
};

}  // namespace

TEST_F(PropertyDatabaseContainerTest, PropertyOnNoNodeTouchesNoRow)
{
    PersistedText loose("Text", nullptr, 64u);
    EXPECT_EQ(BX3_INTERNAL_ERROR, loose.load());
    EXPECT_EQ(BX3_INTERNAL_ERROR, loose.save());
    EXPECT_EQ(BX3_INTERNAL_ERROR, loose.remove());

    // Nowhere to store it, so nothing to disagree with: the value stays.
    // The save and the change are each logged.
    EXPECT_EQ(BX3_OK, loose.setValue("kept"));
    EXPECT_EQ("kept", text(loose));
    ASSERT_EQ(2u, log_.entries().size());
    for (const RecordingLog::Entry& entry : log_.entries()) {
        EXPECT_EQ(Log::Error, entry.level);
        EXPECT_EQ("DB", entry.tag);
        EXPECT_EQ(unsigned(BX3_INTERNAL_ERROR), entry.code);
        // The text gives the node path, the node row id and the property name. With no node there
        // is no path, and 0 stands where the row id would be.
        EXPECT_EQ("Failed to save property to database: INVALID_NODE_PATH 0 Text", entry.text);
    }

    SqlProbe probe(path_);
    EXPECT_EQ("0", probe.scalar("SELECT COUNT(*) FROM nodes;"));
}

TEST_F(PropertyDatabaseContainerTest, FirstLoadMakesTheNodeRowAndFindsNoValue)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    EXPECT_EQ(BX3_NOT_EXISTS, property->load());
    // The same missing row, but answered as OK: for this call a value that was never stored is no
    // failure. Both loads together leave a single node row.
    EXPECT_EQ(BX3_OK, property->loadWithNotFoundDontCare());
    SqlProbe probe(path_);
    EXPECT_EQ((SqlProbe::Rows{{"/", "P"}}), probe.query("SELECT parent, name FROM nodes;"));
}

TEST_F(PropertyDatabaseContainerTest, SetStoresOneRowUnderTheNodesPath)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    // The second "hello" equals the current value, so four sets lead to three announcements.
    for (const char* value : {"hello", "hello", "world", "hello"}) {
        EXPECT_EQ(BX3_OK, set("Text", value));
        EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", value}}), storedRows());
    }
    // Stored, then announced; an unchanged value is neither.
    EXPECT_EQ((std::vector<std::string>{"hello", "world", "hello"}),
              generator_.storedWhenAnnounced);
}

TEST_F(PropertyDatabaseContainerTest, SetWhoseSaveFailsIsRefusedAndChangesNothing)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    ASSERT_EQ(BX3_OK, set("Text", "old"));
    // Forgets the announcement of "old", so that the list is empty unless the refused set adds to
    // it.
    generator_.clear();
    refuseWrites();

    EXPECT_EQ(BX3_INTERNAL_ERROR, set("Text", "new"));
    EXPECT_EQ("old", text(*property));
    EXPECT_TRUE(generator_.notifications().empty());
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", "old"}}), storedRows());
    ASSERT_EQ(1u, log_.entries().size());
    // The row id is 1 because "/P" is the first node stored in a fresh database.
    EXPECT_EQ("Failed to save property to database: /P 1 Text", log_.entries()[0].text);

    // The database takes writes again: so does the property.
    SqlProbe probe(path_);
    ASSERT_TRUE(probe.run("DROP TRIGGER refuse;"));
    // The same text that was refused above must count as a change now. Had the property kept "new"
    // after the failed save, this set would find nothing to change and store no row.
    EXPECT_EQ(BX3_OK, set("Text", "new"));
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", "new"}}), storedRows());
    EXPECT_EQ(1u, generator_.notifications().size());
}

TEST_F(PropertyDatabaseContainerTest, InternalChangeWhoseSaveFailsIsPutBackAndAnswersSo)
{
    auto flag = attach<PersistedBool>("Enabled");
    auto level = attach<PersistedLimitedInteger>("Brightness", 0, 10);
    auto label = attach<PersistedText>("Label", nullptr, 64u);
    // These two get a stored value while writes still work. The flag stays at its initial false,
    // so it must fall back to a value that has no row.
    ASSERT_EQ(BX3_OK, level->setValue(3));
    ASSERT_EQ(BX3_OK, label->setValue("old"));
    generator_.clear();
    refuseWrites();

    // The typed setters answer as a SET would, not OK for a value that is gone.
    EXPECT_EQ(BX3_INTERNAL_ERROR, flag->setValue(true));
    EXPECT_EQ(BX3_INTERNAL_ERROR, level->setValue(7));
    EXPECT_EQ(BX3_INTERNAL_ERROR, label->setValue("new"));
    EXPECT_FALSE(flag->getValue());
    EXPECT_EQ(3, level->getValue());
    EXPECT_EQ("old", text(*label));
    EXPECT_TRUE(generator_.notifications().empty());
    EXPECT_EQ(3u, log_.entries().size());
    // An unchanged value stores nothing, so nothing can fail.
    EXPECT_EQ(BX3_OK, level->setValue(3));
}

// A load announces a value it changes; it writes the row only when the type
// writes that value as another text than the one just read.
TEST_F(PropertyDatabaseContainerTest, LoadAnnouncesAChangeAndWritesBackOnlyAnotherText)
{
    struct Case
    {
        const char* stored;
        bool before;
        bool after;
        const char* writes;
        size_t announced;
    };
    // The "false" row turns a true flag off: one announcement, and no write since the text already
    // matches. "TRUE" turns a false flag on, but the type writes "true", so the row is written
    // once as well.
    const Case cases[] = {
        {"false", true, false, "0", 1},
        {"true", true, true, "0", 0},
        {"TRUE", false, true, "1", 1},  // stored again as "true"
    };
    countWrites();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto flag = attach<PersistedBool>("Flag");
        EXPECT_EQ(flag->setValue(c.before), BX3_OK);
        SqlProbe probe(path_);
        // The UPDATE changes the row behind the property's back. Zeroing the counter drops the
        // insert made by setValue, so only writes caused by load are counted.
        ASSERT_TRUE(probe.run(std::string("UPDATE props SET value='") + c.stored +
                              "' WHERE prop='Flag';"
                              "UPDATE writes SET n = 0;"));
        // Without a row the UPDATE above matched nothing, so one is inserted here. The node row it
        // needs is left over from the earlier cases, and the counter is zeroed again because the
        // trigger counts this insert.
        if (!c.before) {  // an unchanged false was never stored
            ASSERT_TRUE(probe.run(std::string("INSERT INTO props SELECT id, 'Flag', '") + c.stored +
                                  "' FROM nodes; UPDATE writes SET n = 0;"));
        }
        generator_.clear();
        EXPECT_EQ(BX3_OK, flag->load());
        EXPECT_EQ(c.after, flag->getValue());
        EXPECT_EQ(c.writes, writeCount());
        EXPECT_EQ(c.announced, generator_.notifications().size());
        // The next case attaches another "Flag", which must start at false and without a row.
        node_->removeProperty(flag);
        ASSERT_TRUE(probe.run("DELETE FROM props;"));
    }
}

// An owner that read the node's row hands its id over: the property reads
// and writes that row and looks nothing up by path.
TEST_F(PropertyDatabaseContainerTest, HandedNodeRowIsUsedWithoutALookup)
{
    SqlProbe probe(path_);
    ASSERT_TRUE(
        probe.run("INSERT INTO nodes (id, parent, name) VALUES (7, '/', 'P');"
                  "INSERT INTO props VALUES (7, 'Text', 'stored');"));
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    // Must come before the first load or save, since an id the property already has is not
    // replaced.
    property->useNodeRow(7);
    // Dropped from the table's view of paths: a lookup would make a new row.
    ASSERT_TRUE(probe.run("UPDATE nodes SET name = 'elsewhere' WHERE id = 7;"));
    EXPECT_EQ(BX3_OK, property->load());
    EXPECT_EQ("stored", text(*property));
    // No node row 9 exists, so a property that switched to it could not store the value below; the
    // row still has to carry id 7.
    property->useNodeRow(9);  // a known id stays
    EXPECT_EQ(BX3_OK, set("Text", "new"));
    EXPECT_EQ((SqlProbe::Rows{{"7", "Text", "new"}}), probe.query("SELECT * FROM props;"));
    EXPECT_EQ("1", probe.scalar("SELECT COUNT(*) FROM nodes;"));
}

// A property's lock comes before the connection lock: taken before a
// transaction begins, the property is set in it and stored with it.
TEST_F(PropertyDatabaseContainerTest, PropertyLockedBeforeATransactionIsStoredWithIt)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    {
        // Declared before the transaction and so released after it: the connection is let go
        // first, then the property.
        LockGuard first(property->getLock());
        Database::Transaction transaction(&database_);
        // The 4 counts the three letters and the terminator.
        EXPECT_EQ(BX3_OK, property->readValueFromString("new", 4));
        EXPECT_EQ(0, transaction.commit());
    }
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", "new"}}), storedRows());
}

using PropertyDatabaseContainerDeathTest = PropertyDatabaseContainerTest;

// Taken inside the transaction instead, the order could deadlock against a
// SET of the property on another thread: a test program stops there.
TEST_F(PropertyDatabaseContainerDeathTest, PropertyLockTakenInsideATransactionStopsTheProgram)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    ASSERT_EQ(BX3_OK, set("Text", "stored"));
    // Every entry needs a property lock, even making a new property, so each must be stopped when
    // it runs under the connection lock.
    const struct
    {
        const char* what;
        std::function<void()> use;
    } cases[] = {
        {"made", [] { PersistedText made("Other", nullptr, 64u); }},
        {"set", [&] { (void)property->readValueFromString("new", 4); }},
        {"saved", [&] { (void)property->save(); }},
        {"loaded", [&] { (void)property->load(); }},
        {"announced", [&] { property->requestUpdate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The statement runs in a child process, so neither the transaction nor the change reaches
        // this one. That is why the loop can go on and the row still reads "stored" afterwards.
        EXPECT_DEATH(
            {
                Database::Transaction transaction(&database_);
                c.use();
            },
            "Lock held against the lock order: a database connection lock");
    }
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", "stored"}}), storedRows());
}

TEST_F(PropertyDatabaseContainerTest, StoredTextTheTypeRefusesLeavesTheValue)
{
    auto level = attach<PersistedLimitedInteger>("Brightness", 0, 10);
    EXPECT_EQ(BX3_OK, level->loadWithNotFoundDontCare());  // no row
    ASSERT_EQ(BX3_OK, level->setValue(5));
    SqlProbe probe(path_);
    // "11" is a number outside 0 to 10 and "bright" is no number at all. loadWithNotFoundDontCare
    // excuses only a missing row, so it must refuse both as well.
    for (const char* stored : {"11", "bright"}) {
        ASSERT_TRUE(probe.run(std::string("UPDATE props SET value='") + stored + "';"));
        EXPECT_EQ(BX3_INVALID_VALUE, level->load()) << stored;
        EXPECT_EQ(BX3_INVALID_VALUE, level->loadWithNotFoundDontCare()) << stored;
        EXPECT_EQ(5, level->getValue());
    }
}

TEST_F(PropertyDatabaseContainerTest, LongStoredTextIsCut)
{
    // The limit of 4000 is above the 3000 characters stored, so the cut to 2047 comes from reading
    // the row and not from the property's own limit.
    auto property = attach<PersistedText>("Text", nullptr, 4000u);
    // This load is needed for the node row it makes: the INSERT below takes its id from nodes and
    // would add nothing to an empty table.
    ASSERT_EQ(BX3_NOT_EXISTS, property->load());
    SqlProbe probe(path_);
    ASSERT_TRUE(
        probe.run("INSERT INTO props SELECT id, 'Text', printf('%.3000c', 'x') FROM nodes;"));
    EXPECT_EQ(BX3_OK, property->load());
    EXPECT_EQ(std::string(2047, 'x'), text(*property));
}

TEST_F(PropertyDatabaseContainerTest, RemoveDropsTheRowAndKeepsTheValue)
{
    auto property = attach<PersistedText>("Text", nullptr, 64u);
    ASSERT_EQ(BX3_OK, set("Text", "gone"));
    EXPECT_EQ(BX3_OK, property->remove());
    EXPECT_TRUE(storedRows().empty());
    EXPECT_EQ("gone", text(*property));
    EXPECT_EQ(BX3_NOT_EXISTS, property->load());
    // An explicit save stores the value as it is.
    EXPECT_EQ(BX3_OK, property->save());
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Text", "gone"}}), storedRows());
}

TEST_F(PropertyDatabaseContainerTest, ConcurrentFirstUseMakesOneNodeRow)
{
    // The checking generator's own reads would make a write busy.
    EXPECT_EQ(node_->closeNode(), BX3_OK);
    std::vector<std::shared_ptr<PersistedText>> properties;
    properties.reserve(8);
    for (int i = 0; i < 8; ++i) {
        properties.push_back(
            attach<PersistedText>(("T" + std::to_string(i)).c_str(), nullptr, 64u));
    }
    std::vector<std::thread> threads;
    threads.reserve(properties.size());
    // Each thread refers to its element of properties, so that vector must not grow until the
    // threads are joined.
    for (auto& property : properties) {
        threads.emplace_back([&property] { EXPECT_EQ(property->setValue("v"), BX3_OK); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    SqlProbe probe(path_);
    // The eight properties share the path "/P" and all look for its row at once. The nodes table
    // has no unique key on parent and name, so finding and inserting must happen as one step or
    // several rows could appear.
    EXPECT_EQ("1", probe.scalar("SELECT COUNT(*) FROM nodes;"));
    EXPECT_EQ("8",
              probe.scalar("SELECT COUNT(*) FROM props JOIN nodes ON nodes.id = props.nodeid;"));
}
