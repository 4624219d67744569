#include "Bx3TestTree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ServiceCommandHandlerTest : public ::testing::Test
{
protected:
    std::string run(const std::string& request)
    {
        return runBx3Request(&client_, request + "\r\n");
    }

    Bx3TestTree tree_;
    Bx3TestClient client_;
};

TEST_F(ServiceCommandHandlerTest, ShowHiddenBelongsToTheClientThatSetIt)
{
    Bx3TestClient other;
    EXPECT_EQ(run("SERVICE ShowHidden=1"), "");
    EXPECT_TRUE(client_.getShowHidden());
    EXPECT_EQ(run("GET /T"), "n- /T/A\r\nn- /T/B\r\nn- /T/H\r\n");
    EXPECT_EQ(run("GETALL /T/H"), "n- /T/H/C\r\npw /T/H.hx=2\r\n");
    EXPECT_EQ(runBx3Request(&other, "GET /T\r\n"), "n- /T/A\r\nn- /T/B\r\n");

    // The child listing of the wildcard shows hidden nodes, the property
    // forms never do.
    EXPECT_EQ(run("GET /T/*"), "n- /T/A/K\r\nn- /T/H/C\r\n");
    EXPECT_EQ(run("GET /T/*.*"), "pw /T/A.x=1\r\n");

    EXPECT_EQ(run("SERVICE ShowHidden=2"), "-E SERVICE ShowHidden=2 %E004: Invalid value\r\n");
    EXPECT_TRUE(client_.getShowHidden());
    EXPECT_EQ(run("SERVICE ShowHidden=0"), "");
    EXPECT_EQ(run("GET /T"), "n- /T/A\r\nn- /T/B\r\n");
}

// Without "=", ShowHidden takes the value that any client gave last (a
// refused one too), and switches only the client that sent it.
TEST_F(ServiceCommandHandlerTest, ShowHiddenWithoutValueTakesTheLastValueGiven)
{
    Bx3TestClient other;
    const std::string bare = "SERVICE ShowHidden";
    const std::string refused = "-E SERVICE ShowHidden %E004: Invalid value\r\n";
    EXPECT_EQ(run(bare), refused);
    EXPECT_FALSE(client_.getShowHidden());

    EXPECT_EQ(runBx3Request(&other, "SERVICE ShowHidden=1\r\n"), "");
    EXPECT_EQ(run(bare), "");
    EXPECT_TRUE(client_.getShowHidden());
    EXPECT_EQ(run("GET /T"), "n- /T/A\r\nn- /T/B\r\nn- /T/H\r\n");

    EXPECT_EQ(runBx3Request(&other, "SERVICE ShowHidden=0\r\n"), "");
    EXPECT_TRUE(client_.getShowHidden());
    EXPECT_EQ(run(bare), "");
    EXPECT_FALSE(client_.getShowHidden());

    // A name that does not match leaves the value; a refused value stays.
    EXPECT_EQ(runBx3Request(&other, "SERVICE showhidden=1\r\n"),
              "-E SERVICE showhidden=1 %E002: Not exists\r\n");
    EXPECT_EQ(run(bare), "");
    EXPECT_FALSE(client_.getShowHidden());
    EXPECT_EQ(runBx3Request(&other, "SERVICE ShowHidden=2\r\n"),
              "-E SERVICE ShowHidden=2 %E004: Invalid value\r\n");
    EXPECT_EQ(run(bare), refused);
    EXPECT_EQ(run("SERVICE ShowHidden="), "-E SERVICE ShowHidden= %E004: Invalid value\r\n");
    EXPECT_EQ(run(bare), refused);
    EXPECT_FALSE(client_.getShowHidden());
    EXPECT_FALSE(other.getShowHidden());
}

}  // namespace
