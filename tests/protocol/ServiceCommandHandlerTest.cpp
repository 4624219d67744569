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

    // A bare ShowHidden is refused even after a client gave a value.
    EXPECT_EQ(runBx3Request(&other, "SERVICE ShowHidden\r\n"),
              "-E SERVICE ShowHidden %E004: Invalid value\r\n");
    EXPECT_FALSE(other.getShowHidden());
    EXPECT_EQ(run("SERVICE ShowHidden=2"), "-E SERVICE ShowHidden=2 %E004: Invalid value\r\n");
    EXPECT_TRUE(client_.getShowHidden());
    EXPECT_EQ(run("SERVICE ShowHidden=0"), "");
    EXPECT_EQ(run("GET /T"), "n- /T/A\r\nn- /T/B\r\n");
}

}  // namespace
