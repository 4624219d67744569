/*
 * Checks that a named method object passes call() on to a member function of the object it is
 * bound to, and that a symlink with a name of its own answers with its target's argument count,
 * manual and result. A small counter is the bound object, so a call shows both in its count and in
 * the text left in the result buffer.
 */
#include "objecttree/ArgumentList.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/SymlinkMethod.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class Counter
{
public:
    Bx3ErrorCodes_t increment(ArgumentList* arguments, char* result, unsigned int size)
    {
        // Exactly one argument is added as a number, so "5" takes count from 0 to 5; with an empty
        // list the step is 1.
        count += arguments->getElementCount() == 1 ? std::atoi(arguments->getElement(0)) : 1;
        std::snprintf(result, size, "%d", count);
        return BX3_OK;
    }
    int count = 0;
};

}  // namespace

TEST(ObjectMethod, CallsTheBoundMemberFunction)
{
    Counter counter;
    ObjectMethod<Counter> method("increment", &counter, &Counter::increment, 1);
    EXPECT_STREQ("increment", method.getName());
    EXPECT_EQ(1u, method.getArgumentCount());
    ArgumentList arguments;
    arguments.pushBackElement("5");
    char result[8] = "";
    EXPECT_EQ(BX3_OK, method.call(&arguments, result, sizeof(result)));
    EXPECT_EQ(5, counter.count);
    EXPECT_STREQ("5", result);
}

TEST(ObjectMethod, ManualIsAPrivateCopy)
{
    Counter counter;
    ObjectMethod<Counter> method("m", &counter, &Counter::increment, 0);
    EXPECT_STREQ("", method.getManual());
    std::string text = "first";
    method.setManual(text.c_str());
    // Would show through getManual() if the method had kept the c_str() pointer.
    text = "changed";
    EXPECT_STREQ("first", method.getManual());
    method.setManual("second");
    EXPECT_STREQ("second", method.getManual());
}

TEST(SymlinkMethod, AnswersAsItsTarget)
{
    Counter counter;
    auto target =
        std::make_shared<ObjectMethod<Counter> >("increment", &counter, &Counter::increment, 0);
    target->setManual("adds one");
    SymlinkMethod mirror("inc", target);
    EXPECT_STREQ("inc", mirror.getName());
    EXPECT_EQ(0u, mirror.getArgumentCount());
    EXPECT_STREQ("adds one", mirror.getManual());
    ArgumentList none;
    char result[8] = "";
    EXPECT_EQ(BX3_OK, mirror.call(&none, result, sizeof(result)));
    EXPECT_EQ(1, counter.count);
}
