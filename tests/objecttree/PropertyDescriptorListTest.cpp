/*
 * Checks that a descriptor list holds copies: name, value text and flags are taken when an entry
 * is added, and a later change of the property does not reach them. An entry comes either from a
 * property object, whose value text is read at that moment, or from a loose name and value with
 * two flags. The tests also pin down the error code, the 63-character limit on names, and how
 * index-based lookup and removal behave at the ends of the list.
 */
#include "objecttree/PropertyBinary.h"
#include "objecttree/PropertyDescriptorList.h"
#include "objecttree/PropertyText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A property whose value cannot be read.
class UnreadableProperty : public Property
{
public:
    UnreadableProperty() : Property("Broken") {}
    Bx3ErrorCodes_t readValueFromString(const char*, unsigned int) override { return BX3_OK; }
    // The list hands this code on unchanged through getErrorCode(). The buffer is left untouched,
    // so no text can be expected after the failure.
    Bx3ErrorCodes_t writeValueToString(char*, unsigned int) override { return BX3_INTERNAL_ERROR; }
};

}  // namespace

TEST(PropertyDescriptorList, SnapshotsNameValueAndFlags)
{
    PropertyText text("Label", "hello", 16);
    text.setReadOnly(true);
    PropertyDescriptorList list;
    list.addProperty(&text);
    ASSERT_EQ(1u, list.getPropertyCount());
    const PropertyDescriptor* d = list.getPropertyDescriptorByIndex(0);
    EXPECT_STREQ("Label", d->name);
    EXPECT_EQ("hello", d->value);
    EXPECT_TRUE(d->readOnly);
    EXPECT_FALSE(d->isVirtual);
    EXPECT_TRUE(d->filterForbiddenCharacters);
    // With one entry only index 0 exists; the first index past the end gives a null pointer.
    EXPECT_EQ(nullptr, list.getPropertyDescriptorByIndex(1));

    EXPECT_EQ(BX3_OK, text.setValue("changed"));  // a snapshot, not a view
    EXPECT_EQ("hello", d->value);
}

TEST(PropertyDescriptorList, CutsLongNamesTo63Characters)
{
    std::string name(70, 'n');
    PropertyText text(name.c_str(), "", 4);
    PropertyDescriptorList list;
    // Both ways of adding get the same 70 characters, so the limit is shown for a property's own
    // name and for a name passed in as text.
    list.addProperty(&text);
    list.addProperty(name.c_str(), "v", false, true);
    EXPECT_EQ(std::string(63, 'n'), list.getPropertyDescriptorByIndex(0)->name);
    EXPECT_EQ(std::string(63, 'n'), list.getPropertyDescriptorByIndex(1)->name);
    EXPECT_TRUE(list.getPropertyDescriptorByIndex(1)->isVirtual);
}

TEST(PropertyDescriptorList, ErrorCodeIsThatOfTheLastAddition)
{
    UnreadableProperty broken;
    PropertyText fine("Fine", "x", 4);
    PropertyDescriptorList list;
    EXPECT_EQ(BX3_OK, list.getErrorCode());
    list.addProperty(&broken);
    EXPECT_EQ(BX3_INTERNAL_ERROR, list.getErrorCode());
    list.addProperty(&fine);
    EXPECT_EQ(BX3_OK, list.getErrorCode());
    list.addProperty(&broken);
    // Adding loose text also clears the code that the broken property left just before.
    list.addProperty("Echo", "v", false, false);
    EXPECT_EQ(BX3_OK, list.getErrorCode());
    // Failed additions keep their entry: two for the broken property, one for the fine one and one
    // for the loose text.
    EXPECT_EQ(4u, list.getPropertyCount());
}

TEST(PropertyDescriptorList, HoldsValuesLongerThanTheDefaultBuffer)
{
    // 2048 bytes of EDID-like data read back as 4096 digits, not an error.
    std::vector<unsigned char> data(2048, 0xA5);
    PropertyBinary binary("Data");
    EXPECT_EQ(BX3_OK, binary.setValue(data.data(), static_cast<unsigned int>(data.size())));
    std::string longText(5000, 't');
    PropertyDescriptorList list;
    list.addProperty(&binary);
    EXPECT_EQ(BX3_OK, list.getErrorCode());
    list.addProperty("Echo", longText.c_str(), false, false);
    std::string digits;
    for (size_t i = 0; i < data.size(); ++i) {
        digits += "A5";
    }
    EXPECT_EQ(digits, list.getPropertyDescriptorByIndex(0)->value);
    EXPECT_EQ(longText, list.getPropertyDescriptorByIndex(1)->value);
}

TEST(PropertyDescriptorList, RemovesByIndex)
{
    PropertyDescriptorList list;
    list.addProperty("A", "1", false, false);
    list.addProperty("B", "2", false, false);
    // Index 5 lies past the two entries and is ignored.
    list.removePropertyByIndex(5);
    // Removing the first entry moves B from index 1 to index 0.
    list.removePropertyByIndex(0);
    ASSERT_EQ(1u, list.getPropertyCount());
    EXPECT_STREQ("B", list.getPropertyDescriptorByIndex(0)->name);
}
