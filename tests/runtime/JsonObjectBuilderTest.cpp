/*
 * Checks a builder that collects string members into a JSON object, and the printing of JSON
 * values in compact or indented form. Calls to with can be chained, and the chain ends in build
 * for text or getDocument for the document itself.
 */
#include "runtime/JsonObjectBuilder.h"

#include <gtest/gtest.h>

#include "runtime/JsonToString.h"

namespace {

using bxr::jsonutils::JsonObjectBuilder;
using bxr::jsonutils::jsonToString;

TEST(JsonObjectBuilderTest, EmptyBuilderIsAnEmptyObject)
{
    EXPECT_EQ(JsonObjectBuilder().build(), "{}");
}

TEST(JsonObjectBuilderTest, MembersKeepTheirOrderAndARepeatedKeyTakesTheLastValue)
{
    // The second "error" replaces the value in place, so that key stays ahead of "code".
    EXPECT_EQ(JsonObjectBuilder()
                  .with("error", "first")
                  .with("code", "7")
                  .with("error", "Device not found")
                  .build(),
              R"({"error":"Device not found","code":"7"})");
}

TEST(JsonObjectBuilderTest, TextIsEscapedInTheOutput)
{
    EXPECT_EQ(JsonObjectBuilder().with("error", "say \"hi\"\n").build(),
              R"({"error":"say \"hi\"\n"})");
}

TEST(JsonObjectBuilderTest, DocumentCanBeTakenAndOutlivesTheBuilder)
{
    // The temporary builder is gone after this statement, so the document must not depend on it
    // for the text read below.
    rapidjson::Document document = JsonObjectBuilder().with("error", "timeout").getDocument();
    ASSERT_TRUE(document.IsObject());
    EXPECT_STREQ(document["error"].GetString(), "timeout");

    // A move-constructed builder takes over the members collected so far.
    JsonObjectBuilder moved(JsonObjectBuilder().with("a", "b"));
    EXPECT_EQ(std::move(moved).build(), R"({"a":"b"})");
}

TEST(JsonToStringTest, CompactAndPrettyForms)
{
    rapidjson::Document document;
    document.Parse(R"({"a":[1,true],"b":{"c":"d"}})");
    EXPECT_EQ(jsonToString(document, false), R"({"a":[1,true],"b":{"c":"d"}})");
    // The pretty form indents by four spaces per level and puts each array element on its own
    // line.
    EXPECT_EQ(jsonToString(document, true),
              "{\n    \"a\": [\n        1,\n        true\n    ],\n    \"b\": {\n        \"c\": "
              "\"d\"\n    }\n}");
    // Any value can be printed, not just a whole document; a string keeps its quotes.
    EXPECT_EQ(jsonToString(document["b"]["c"], false), "\"d\"");
}

}  // namespace
