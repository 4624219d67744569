/*
 * Checks how an argument text is cut at commas, with a method's argument count as the guide and,
 * in the last test, without one. The table test hands each text and a stub method to the static
 * splitter, then compares both the returned code and the elements left in a fresh list, so a
 * refused text must also leave that list empty.
 */
#include "objecttree/ArgumentList.h"
#include "objecttree/Method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FixedCountMethod : public Method
{
public:
    explicit FixedCountMethod(unsigned int count) : Method("m"), count_(count) {}
    unsigned int getArgumentCount() const override { return count_; }
    const char* getManual() const override { return ""; }
    Bx3ErrorCodes_t call(ArgumentList*, char*, unsigned int) override { return BX3_OK; }

private:
    unsigned int count_;
};

std::vector<std::string> elementsOf(const ArgumentList& list)
{
    std::vector<std::string> out;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        out.push_back(list.getElement(i));
    }
    return out;
}

}  // namespace

TEST(ArgumentList, SplitterFollowsTheMethodsCount)
{
    struct Case
    {
        unsigned int count;
        const char* text;
        Bx3ErrorCodes_t result;
        std::vector<std::string> arguments;
    };
    // With count 1 nothing is cut, so "a,b" stays one argument. With count 2, a comma at the very
    // end of "a,b," is a syntax error, while "a,b,c" is a wrong count.
    const Case cases[] = {
        {0, "", BX3_OK, {}},
        {0, "x", BX3_ILLEGAL_PARAMETER_COUNT, {}},
        {1, "", BX3_OK, {""}},
        {1, "a,b", BX3_OK, {"a,b"}},
        {2, "a,b", BX3_OK, {"a", "b"}},
        {2, "a,b,", BX3_SYNTAX_ERROR, {}},
        {2, "a", BX3_ILLEGAL_PARAMETER_COUNT, {}},
        {2, "", BX3_ILLEGAL_PARAMETER_COUNT, {}},
        {2, "a,,b", BX3_OK, {"a", ",b"}},  // the rest from the second comma on
        {2, ",a", BX3_ILLEGAL_PARAMETER_COUNT, {}},
        {2, "a,b,c", BX3_ILLEGAL_PARAMETER_COUNT, {}},
        {3, "a,b,c", BX3_OK, {"a", "b", "c"}},
        {3, "(x),y z,\\", BX3_OK, {"(x)", "y z", "\\"}},
    };
    for (const Case& c : cases) {
        FixedCountMethod method(c.count);
        ArgumentList list;
        EXPECT_EQ(c.result, ArgumentList::splitMethodArguments(&method, c.text, &list))
            << c.count << " " << c.text;
        EXPECT_EQ(c.arguments, elementsOf(list)) << c.count << " " << c.text;
    }
}

TEST(ArgumentList, SplitsATextAtEveryComma)
{
    // No method is involved here, so no count limits the cutting and the empty element between the
    // two commas is kept.
    EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), elementsOf(ArgumentList("a,,b")));
}
