/*
 * Checks what happens around a property when its value changes: who is notified, in which order,
 * and when the change flag is raised. A fixture builds a small tree with a recorder installed as
 * its notification generator; a test changes a value and compares what was recorded. The tests
 * without the fixture cover the manual text, shared pointers to properties that are not owned by
 * one, and value reads nested in each other.
 */
#include "RecordingNotificationGenerator.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/SymlinkProperty.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Notification = RecordingNotificationGenerator::Notification;

// One property on /OWN, mirrored on /M1 and /M2, all three open.
class PropertyChangeTest : public ::testing::Test
{
protected:
    PropertyChangeTest()
        : root_(std::make_shared<Bx3Node>("")),
          own_(std::make_shared<Bx3Node>("OWN")),
          m1_(std::make_shared<Bx3Node>("M1")),
          m2_(std::make_shared<Bx3Node>("M2")),
          value_(std::make_shared<PropertyInteger>("Value", 0))
    {
        for (auto& node : {own_, m1_, m2_}) {
            root_->addChildNode(node);
            EXPECT_EQ(node->openNode(), BX3_OK);
        }
        own_->addProperty(value_);
        // Drops whatever the set-up recorded, so a test sees only its own notifications.
        generator_.recorder.clear();
    }

    std::vector<Notification> notifications() { return generator_.recorder.notifications(); }

    // Must stay the first member: it is then built before the nodes and destroyed after them, so
    // the recorder is installed for as long as the fixture holds the tree.
    ScopedRecordingGenerator generator_;
    std::shared_ptr<Bx3Node> root_;
    std::shared_ptr<Bx3Node> own_;
    std::shared_ptr<Bx3Node> m1_;
    std::shared_ptr<Bx3Node> m2_;
    std::shared_ptr<PropertyInteger> value_;
};

}  // namespace

TEST_F(PropertyChangeTest, OwnNodeFirstThenTheMirrorsInRegistrationOrder)
{
    auto first = std::make_shared<SymlinkProperty>("First", value_);
    auto second = std::make_shared<SymlinkProperty>("Second", value_);
    // The mirror on /M2 is added before the one on /M1, although M1 comes first in the tree. The
    // expected order therefore follows the mirrors and not the nodes.
    m2_->addProperty(first);
    m1_->addProperty(second);
    generator_.recorder.clear();

    EXPECT_EQ(value_->setValue(5), BX3_OK);
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/OWN", "Value", "5"},
                                         {NOTIFICATION_CHG, "/M2", "First", "5"},
                                         {NOTIFICATION_CHG, "/M1", "Second", "5"}}),
              notifications());
    m2_->removeProperty(first);
    m1_->removeProperty(second);
}

TEST_F(PropertyChangeTest, AnEqualValueChangesNothing)
{
    EXPECT_EQ(value_->setValue(3), BX3_OK);
    // The first call reports the change and clears the flag, so the second one finds nothing.
    EXPECT_TRUE(value_->hasChanged());
    EXPECT_FALSE(value_->hasChanged());
    generator_.recorder.clear();

    EXPECT_EQ(value_->setValue(3), BX3_OK);
    EXPECT_TRUE(notifications().empty());
    EXPECT_FALSE(value_->hasChanged());

    EXPECT_EQ(value_->setValue(4), BX3_OK);
    EXPECT_EQ(value_->setValue(5), BX3_OK);
    EXPECT_TRUE(value_->hasChanged());  // once for any number of changes
    EXPECT_FALSE(value_->hasChanged());
}

TEST_F(PropertyChangeTest, ADetachedPropertyStillReachesItsMirrors)
{
    auto loose = std::make_shared<PropertyInteger>("Loose", 0);
    auto mirror = std::make_shared<SymlinkProperty>("Loose", loose);
    m1_->addProperty(mirror);
    generator_.recorder.clear();

    // The property sits on no node, so there is no notification for itself, only the mirror's with
    // the mirror's path.
    EXPECT_EQ(loose->setValue(9), BX3_OK);
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/M1", "Loose", "9"}}),
              notifications());
    m1_->removeProperty(mirror);
}

TEST_F(PropertyChangeTest, OwnersMayAnnounceAValueDirectly)
{
    // No value was set; the current one, still 0, is announced as it stands.
    value_->requestUpdate();
    EXPECT_EQ((std::vector<Notification>{{NOTIFICATION_CHG, "/OWN", "Value", "0"}}),
              notifications());
}

TEST(Property, ManualIsKeptByPointerAndNeverNull)
{
    PropertyInteger number("N", 0);
    EXPECT_STREQ("", number.getManual());
    static const char kHelp[] = "help";
    number.setManual(kHelp);
    // On char pointers EXPECT_EQ compares addresses, so this shows that the text is not copied.
    // Text passed to setManual() must therefore outlive its use by the property, as the static
    // array does.
    EXPECT_EQ(kHelp, number.getManual());
    number.setManual(nullptr);
    EXPECT_STREQ("", number.getManual());
}

TEST(Property, SharedPointerOfAPropertyOwnedElsewhere)
{
    auto shared = std::make_shared<PropertyInteger>("S", 0);
    // A property already held by a shared_ptr hands out that same object.
    EXPECT_EQ(shared, shared->getSharedPointer());

    PropertyInteger member("M", 0);
    // This property lives on the stack, so the pointer may refer to it but must not own it.
    std::shared_ptr<Property> reference = member.getSharedPointer();
    EXPECT_EQ(&member, reference.get());
    reference.reset();  // must not delete the member
    EXPECT_STREQ("M", member.getName());
}

namespace {
// A value whose text is another property's, read while its own is read.
class ReadsAnother : public PropertyInteger
{
public:
    ReadsAnother(const char* name, Property& inner) : PropertyInteger(name, 0), inner_(inner) {}
    Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override
    {
        std::string text;
        // This read runs inside the read of the outer property. If both used one working buffer,
        // the inner text would overwrite the outer one.
        const Bx3ErrorCodes_t result = inner_.getValueText(text);
        std::snprintf(buffer, size, "[%s]", text.c_str());
        return result;
    }

private:
    // Only a reference is kept, so the inner property must outlive this one.
    Property& inner_;
};
}  // namespace

TEST(Property, ValueTextsReadOneInsideAnotherAndOneAfterAnotherStayApart)
{
    PropertyInteger inner("I", 1234567);
    ReadsAnother outer("O", inner);
    ReadsAnother outermost("X", outer);
    std::string text;
    EXPECT_EQ(BX3_OK, outermost.getValueText(text));
    EXPECT_EQ("[[1234567]]", text);
    // A shorter value after a longer one: nothing of the longer stays.
    PropertyInteger shorter("S", 9);
    EXPECT_EQ(BX3_OK, shorter.getValueText(text));
    EXPECT_EQ("9", text);
    EXPECT_EQ(BX3_OK, inner.getValueText(text));
    EXPECT_EQ("1234567", text);
}
