/*
 * Follows one notification from creation to the point where it may be deleted, with three silent
 * clients, of which z never subscribes.
 */
#include "ProtocolDoubles.h"
#include "protocol/ProtocolClient.h"
#include "protocol/ProtocolNotification.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using protocol_test::SilentClient;

TEST(ProtocolNotification, StaysUntilEverySubscriberHandledIt)
{
    SilentClient x;
    SilentClient y;
    SilentClient z;
    ProtocolNotification notification("/A.x");
    EXPECT_STREQ(notification.getCommandPath().data(), "/A.x");
    EXPECT_EQ(notification.getProtocolType(), ProtocolType::None);
    EXPECT_TRUE(notification.isDeletable());

    // x is named twice but counts once, so two subscribers remain. Were it counted twice, one call
    // for x would not finish it.
    notification.addRemainingSubscribers({&x, &y, &x});
    EXPECT_EQ(notification.getRemainingSubscribers(), 2);
    EXPECT_FALSE(notification.isReadyForClient(&x));
    notification.setReadyForClient();
    EXPECT_TRUE(notification.isReadyForClient(&x));
    EXPECT_FALSE(notification.isReadyForClient(&z));

    notification.setHandledByClient(&x);
    EXPECT_FALSE(notification.isReadyForClient(&x));
    EXPECT_FALSE(notification.isDeletable());
    // A client that never subscribed must not use up the place of y, who is still waiting.
    notification.setHandledByClient(&z);
    EXPECT_FALSE(notification.isDeletable());
    notification.setHandledByClient(&y);
    EXPECT_TRUE(notification.isDeletable());
}

}  // namespace
