/*
 * Checks typed lookups in parsed JSON, where fromObject steps into a nested object and getInt,
 * getBool or getString ends the chain with a result. That result carries an error code and a
 * value, and the value stays readable as a default after a failure. The first error in a chain is
 * kept through the later steps. The last test covers the error category behind the codes.
 */
#include "runtime/JsonFieldGetter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bxr::jsonutils::JsonFieldGetter;
using bxr::jsonutils::JsonFieldGetterError;

rapidjson::Document parse(const char* text)
{
    rapidjson::Document document;
    document.Parse(text);
    // ASSERT macros return without a value and so cannot be used in a function that returns a
    // document; EXPECT records the failure and carries on.
    EXPECT_FALSE(document.HasParseError()) << text;
    return document;
}

std::error_code code(JsonFieldGetterError error)
{
    // Found by argument-dependent lookup, through the namespace of the enum.
    return make_error_code(error);
}

TEST(JsonFieldGetterTest, NestedIntegerAndEachWayItCanFail)
{
    struct Case
    {
        const char* json;
        // An empty code, written {} in the table, means success.
        std::error_code error;
        int value;
    };
    // A field that is absent is reported as missing, while one that is present with another type
    // is a type error. 4294967296 is 2^32 and does not fit an int, so it counts as a type error,
    // just like 5.5, "5" and null.
    const Case cases[] = {
        {R"({"a":{"b":5}})", {}, 5},
        {R"({"a":{"b":-7, "c":1}})", {}, -7},
        {R"({"a":5})", code(JsonFieldGetterError::InvalidFieldType), 0},
        {R"({})", code(JsonFieldGetterError::MissingRequiredField), 0},
        {R"({"a":{}})", code(JsonFieldGetterError::MissingRequiredField), 0},
        {R"({"a":{"b":"5"}})", code(JsonFieldGetterError::InvalidFieldType), 0},
        {R"({"a":{"b":5.5}})", code(JsonFieldGetterError::InvalidFieldType), 0},
        {R"({"a":{"b":4294967296}})", code(JsonFieldGetterError::InvalidFieldType), 0},
        {R"({"a":{"b":null}})", code(JsonFieldGetterError::InvalidFieldType), 0},
    };
    for (const Case& c : cases) {
        rapidjson::Document document = parse(c.json);
        auto result = JsonFieldGetter(document).fromObject("a").getInt("b");
        EXPECT_EQ(result.error(), c.error) << c.json;
        EXPECT_EQ(result.hasError(), static_cast<bool>(c.error)) << c.json;
        // After an error the value is 0, so it cannot be told from a real 0 without checking the
        // error.
        EXPECT_EQ(result.value(), c.value) << c.json;
    }
}

TEST(JsonFieldGetterTest, BoolAndStringAreTypeChecked)
{
    rapidjson::Document document = parse(R"({"on":true, "name":"ab\u0000c", "n":1})");
    EXPECT_TRUE(JsonFieldGetter(document).getBool("on").value());
    // The number 1 is not accepted as true.
    EXPECT_EQ(JsonFieldGetter(document).getBool("n").error(),
              code(JsonFieldGetterError::InvalidFieldType));
    EXPECT_EQ(JsonFieldGetter(document).getBool("off").error(),
              code(JsonFieldGetterError::MissingRequiredField));

    // The whole string, embedded zero included.
    EXPECT_EQ(JsonFieldGetter(document).getString("name").value(), std::string("ab\0c", 4));
    EXPECT_EQ(JsonFieldGetter(document).getString("on").error(),
              code(JsonFieldGetterError::InvalidFieldType));
    EXPECT_EQ(JsonFieldGetter(document).getString("on").value(), "");
}

TEST(JsonFieldGetterTest, FirstErrorOfAChainIsTheOneReported)
{
    rapidjson::Document document = parse(R"({"a":5})");
    JsonFieldGetter missing = JsonFieldGetter(document).fromObject("x");
    // The error can be read from a getter in mid-chain, before any final lookup.
    EXPECT_EQ(missing.error(), code(JsonFieldGetterError::MissingRequiredField));
    // "a" would be a type error, but the chain already failed.
    // fromObject is for rvalues only.
    // NOLINTNEXTLINE(performance-move-const-arg)
    auto result = std::move(missing).fromObject("a").getInt("b");
    EXPECT_EQ(result.error(), code(JsonFieldGetterError::MissingRequiredField));
}

TEST(JsonFieldGetterTest, GetterOverSomethingOtherThanAnObjectReportsTypeError)
{
    // None of these roots is an object, so the lookup reports a type error rather than a missing
    // field.
    for (const char* json : {"[1,2]", "5", "\"text\"", "null"}) {
        rapidjson::Document document = parse(json);
        EXPECT_EQ(JsonFieldGetter(document).getInt("a").error(),
                  code(JsonFieldGetterError::InvalidFieldType))
            << json;
        EXPECT_EQ(JsonFieldGetter(document).fromObject("a").error(),
                  code(JsonFieldGetterError::InvalidFieldType))
            << json;
    }
}

TEST(JsonFieldGetterErrorTest, CategoryNameAndMessages)
{
    const std::error_code ok = code(JsonFieldGetterError::Ok);
    // Ok has the value 0, which std::error_code treats as no error.
    EXPECT_FALSE(ok);
    EXPECT_STREQ(ok.category().name(), "bxr-jsonutil-error");
    EXPECT_EQ(ok.message(), "Ok");
    EXPECT_EQ(code(JsonFieldGetterError::MissingRequiredField).message(), "MissingRequiredField");
    EXPECT_EQ(code(JsonFieldGetterError::InvalidFieldType).message(), "InvalidFieldType");
    // Numbers without a message of their own give the category name, a colon and the number,
    // negative ones included.
    EXPECT_EQ(ok.category().message(5), "bxr-jsonutil-error:5");
    EXPECT_EQ(ok.category().message(7), "bxr-jsonutil-error:7");
    EXPECT_EQ(ok.category().message(-1), "bxr-jsonutil-error:-1");
    // One category object for every code.
    EXPECT_EQ(&ok.category(), &code(JsonFieldGetterError::InvalidFieldType).category());
}

}  // namespace
