/*
 * Checks how a list screen gets its values from the daemon: which requests it sends when it opens,
 * is covered, or loses the connection, and which answers and notifications reach its labels. The
 * fixture stops the daemon double from answering by itself, so each test decides when an answer
 * comes and in what order. Lines are handled in sequence; to prove that something did not happen,
 * a test sends a later line or a witness request and waits for its effect. The last tests cover
 * removing rows and renewing the instance on a placeholder version.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/protocol/Bx3Manager.h"
#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

const QString kIpAddress = QStringLiteral("/MANAGEMENT/NETWORK.IpAddress");
const QString kNetworkMask = QStringLiteral("/MANAGEMENT/NETWORK.NetworkMask");

Bx3Property propertyAt(const QString& path)
{
    Bx3Property property;
    property.setPath(path);
    return property;
}

// Counts the instances the base hands on.
class CountingList : public ScreenData
{
public:
    using ScreenData::ScreenData;
    // Noted before it is handed on, so the list also has the calls that the base class makes
    // itself through this virtual method.
    void setInstance(const QString& instance) override
    {
        instances.append(instance);
        ScreenData::setInstance(instance);
    }
    QStringList instances;
};

class ListScreenTest : public ScreenTest
{
protected:
    // The root screen stays beneath the screen under test, so there is one to return to when that
    // is closed or destroyed. takeRequests() comes last to discard what was sent up to here; the
    // counts in the tests start from zero.
    void SetUp() override
    {
        ScreenTest::SetUp();
        root_ = new ScreenData(display_.get());
        root_->setTitle(QStringLiteral("Menu"));
        root_->addRow(QStringLiteral("Network"), nullptr);
        open(root_);
        daemon_.setAnswering(false);
        takeRequests();
    }
    ScreenData* root_ = nullptr;
    // Rows are given the addresses of these. As members of the fixture they outlive the screens
    // that the test bodies create.
    Bx3Property ipAddress_ = propertyAt(kIpAddress);
    Bx3Property networkMask_ = propertyAt(kNetworkMask);
};

}  // namespace

TEST_F(ListScreenTest, AListReadsAndFollowsItsValuesWhileOnTop)
{
    CountingList network(display_.get());
    network.setTitle(QStringLiteral("Network"));
    network.addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    network.addPropertyRow(QStringLiteral("Network Mask"), &networkMask_, nullptr);
    network.showBackItem();
    // Called after the rows are added: a row added later shows nothing until the next call.
    network.setInstance(QString());
    open(&network);

    // The two values share the node /MANAGEMENT/NETWORK, so two GETs are followed by a single
    // OPEN.
    EXPECT_EQ(requestsSent(3), QStringList({"NNNN#GET /MANAGEMENT/NETWORK.IpAddress",
                                            "NNNN#GET /MANAGEMENT/NETWORK.NetworkMask",
                                            "OPEN /MANAGEMENT/NETWORK"}));
    EXPECT_EQ(topTexts(),
              QStringList({"NETWORK", "IP Address", "TBD", "Network Mask", "TBD", "Back"}));
    answer(kIpAddress, QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(
        processEventsUntil([&] { return topTexts().contains(QStringLiteral("10.0.0.7")); }));
    EXPECT_EQ(topTexts(),
              QStringList({"NETWORK", "IP Address", "10.0.0.7", "Network Mask", "TBD", "Back"}));
    EXPECT_TRUE(matchesReference(screenshot(&network), QStringLiteral("network-list")));

    // Covering the list is enough to end its subscription; the screen itself still exists.
    ScreenData cover(display_.get());
    open(&cover);
    EXPECT_EQ(requestsSent(1), QStringList({"CLOSE /MANAGEMENT/NETWORK"}));
}

TEST_F(ListScreenTest, OneGetPerPathAndOneOpenPerNodeInEachPass)
{
    // A separate object with the same path as ipAddress_. One GET serves both rows, and its one
    // answer has to fill both labels.
    Bx3Property sameAddress = propertyAt(kIpAddress);
    ScreenData network(display_.get());
    network.addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    network.addPropertyRow(QStringLiteral("Address again"), &sameAddress, nullptr);
    network.addPropertyRow(QStringLiteral("Network Mask"), &networkMask_, nullptr);
    network.setInstance(QString());
    open(&network);
    EXPECT_EQ(requestsSent(3), QStringList({"NNNN#GET /MANAGEMENT/NETWORK.IpAddress",
                                            "NNNN#GET /MANAGEMENT/NETWORK.NetworkMask",
                                            "OPEN /MANAGEMENT/NETWORK"}));
    answer(kIpAddress, QStringLiteral("10.0.0.7"));
    ASSERT_TRUE(
        processEventsUntil([&] { return topTexts().count(QStringLiteral("10.0.0.7")) == 2; }));

    // A reconnection renews the top screen's subscriptions.
    NavigationManager::instance()->connectionStateChanged(false);
    NavigationManager::instance()->connectionStateChanged(true);
    // The three rows give the same three requests as at the opening, after a CLOSE for the old
    // subscription.
    EXPECT_EQ(
        requestsSent(4),
        QStringList({"CLOSE /MANAGEMENT/NETWORK", "NNNN#GET /MANAGEMENT/NETWORK.IpAddress",
                     "NNNN#GET /MANAGEMENT/NETWORK.NetworkMask", "OPEN /MANAGEMENT/NETWORK"}));
}

TEST_F(ListScreenTest, AListWithoutValuesSendsNothing)
{
    ScreenData menu(display_.get());
    // Neither kind of row has a property, so there is nothing to read and no node to open.
    menu.addRow(QStringLiteral("Network"), nullptr);
    menu.addHeadingRow(QStringLiteral("Settings"));
    open(&menu);
    close(&menu);
    // A request the daemon sees after the screen's would have come before it.
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    ASSERT_EQ(requestsSent(1), QStringList({"NNNN#GET /SYS.Witness"}));
}

TEST_F(ListScreenTest, ValuesReachOnlyVisibleWidgetsOfTheirCurrentPath)
{
    ScreenData network(display_.get());
    DataLine* address = network.addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    DataLine* added = nullptr;
    network.setInstance(QString());
    // A row added after setInstance shows nothing until the next one.
    added = network.addPropertyRow(QStringLiteral("Network Mask"), &networkMask_, nullptr);
    open(&network);
    requestsSent(3);
    // Hides the label alone; its row stays in the list and keeps its path.
    address->valueWidgets.first()->hide();
    daemon_.send(QStringLiteral("CHG ") + kIpAddress + QStringLiteral("=10.0.0.9\r\nCHG ") +
                 kNetworkMask + QStringLiteral("=255.0.0.0\r\n"));
    const auto* mask = static_cast<QLabel*>(added->valueWidgets.first());
    const auto* addressLabel = static_cast<QLabel*>(address->valueWidgets.first());

    // Lines are handled in order: once the mask shows this, the others have
    // been handled.
    network.setInstance(QString());
    // A different mask from the one above, so that seeing it proves this line was handled and not
    // the earlier one.
    daemon_.send(QStringLiteral("CHG ") + kNetworkMask + QStringLiteral("=255.255.0.0\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return mask->text() == QLatin1String("255.255.0.0"); }));
    // The address line came while the label was hidden, so the label kept its placeholder.
    EXPECT_EQ(addressLabel->text(), "TBD");
    address->valueWidgets.first()->show();
    // The value is sent once more, now that the label is visible, to show that hiding it did not
    // cut it off for good.
    daemon_.send(QStringLiteral("CHG ") + kIpAddress + QStringLiteral("=10.0.0.9\r\n"));
    ASSERT_TRUE(
        processEventsUntil([&] { return addressLabel->text() == QLatin1String("10.0.0.9"); }));
}

// A value the daemon no longer has reads "TBD" again: its property or a
// node above it deleted, or an error answered; a value that comes with a
// NEW is shown, and what the list does not show changes nothing.
TEST_F(ListScreenTest, AValueTheDaemonNoLongerHasReadsTbd)
{
    ScreenData network(display_.get());
    DataLine* address = network.addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    DataLine* mask = network.addPropertyRow(QStringLiteral("Network Mask"), &networkMask_, nullptr);
    network.setInstance(QString());
    open(&network);
    requestsSent(3);
    const auto* addressLabel = static_cast<QLabel*>(address->valueWidgets.first());
    const auto* maskLabel = static_cast<QLabel*>(mask->valueWidgets.first());
    // Until the lines sent so far have been handled.
    const auto handled = [&] {
        // A new witness for each call, so its list starts empty and the wait below cannot be
        // satisfied by an earlier answer.
        RecordingSink witness;
        witness.get(QStringLiteral("/SYS.Witness"));
        requestsSent(1);
        answer(QStringLiteral("/SYS.Witness"), QStringLiteral("1"));
        ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
    };
    // Sent in front of each case's lines, so every case starts with both values shown, whatever
    // the one before deleted.
    const QString shown = QStringLiteral("CHG ") + kIpAddress +
                          QStringLiteral("=10.0.0.7\r\nCHG ") + kNetworkMask +
                          QStringLiteral("=255.0.0.0\r\n");
    // Deleting a node clears the values at any depth below it, so "DEL /MANAGEMENT" takes both.
    // The last case must change nothing: a child node, a property without a row, and NETWORKS,
    // which begins with the same letters as NETWORK and would be hit by a plain prefix comparison.
    const struct
    {
        const char* lines;
        const char* address;
        const char* mask;
    } cases[] = {
        {"DEL pr /MANAGEMENT/NETWORK.IpAddress", "TBD", "255.0.0.0"},
        {"DEL pr /MANAGEMENT/NETWORK.IpAddress\r\nNEW pr /MANAGEMENT/NETWORK.IpAddress=10.0.0.8",
         "10.0.0.8", "255.0.0.0"},
        {"DEL /MANAGEMENT/NETWORK", "TBD", "TBD"},
        {"DEL /MANAGEMENT", "TBD", "TBD"},
        {"DEL /MANAGEMENT/NETWORK/SECURITY\r\nDEL pr /MANAGEMENT/NETWORK.MacAddress\r\n"
         "DEL pr /MANAGEMENT/NETWORKS.IpAddress",
         "10.0.0.7", "255.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        daemon_.send(shown + QString::fromLatin1(c.lines) + QStringLiteral("\r\n"));
        handled();
        EXPECT_EQ(addressLabel->text(), QString::fromLatin1(c.address));
        EXPECT_EQ(maskLabel->text(), QString::fromLatin1(c.mask));
        requestsSent(0);
    }

    // An error answer on the next reading: that value only.
    network.getProperties();
    const QStringList reads = requestsSent(2);
    ASSERT_EQ(reads.size(), 2);
    // The address was asked for first, so its GET is the last but one in the history; the mask's
    // is the last.
    daemon_.answer(history_.at(history_.size() - 2),
                   {QStringLiteral("pE /MANAGEMENT/NETWORK.IpAddress %E002: Not exists")});
    answer(kNetworkMask, QStringLiteral("255.255.0.0"));
    ASSERT_TRUE(
        processEventsUntil([&] { return maskLabel->text() == QLatin1String("255.255.0.0"); }));
    EXPECT_EQ(addressLabel->text(), QStringLiteral("TBD"));
}

TEST_F(ListScreenTest, ARowRemovedWhileItsAnswerIsInFlightIsNeverUpdated)
{
    ScreenData network(display_.get());
    network.addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    network.addPropertyRow(QStringLiteral("Network Mask"), &networkMask_, nullptr);
    network.setInstance(QString());
    open(&network);
    requestsSent(3);
    // The GET for this row has been sent but not answered. Its label goes away now, and the answer
    // below must not reach it.
    network.removeRow(QStringLiteral("Network Mask"));
    // A name that matches no row leaves the list as it is.
    network.removeRow(QStringLiteral("No such row"));
    // In the order asked, as the daemon answers.
    answer(kIpAddress, QStringLiteral("10.0.0.7"));
    answer(kNetworkMask, QStringLiteral("255.0.0.0"));
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    requestsSent(1);
    // Answered after the others: they have been handled when it arrives.
    answer(QStringLiteral("/SYS.Witness"), QStringLiteral("1"));
    ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
    EXPECT_EQ(topTexts(), QStringList({"IP Address", "10.0.0.7"}));
    EXPECT_EQ(network.rows().size(), 1);
}

TEST_F(ListScreenTest, AScreenDestroyedWhileItsAnswerIsInFlightIsNeverCalled)
{
    // Created with new because the test deletes it halfway, while its GET is still unanswered.
    auto* network = new ScreenData(display_.get());
    network->addPropertyRow(QStringLiteral("IP Address"), &ipAddress_, nullptr);
    network->setInstance(QString());
    open(network);
    requestsSent(2);
    delete network;
    // Destroying the top screen has to take it off the stack, so the one beneath becomes the top
    // again.
    EXPECT_EQ(NavigationManager::instance()->topScreen(), root_);
    RecordingSink witness;
    // Opens the node the destroyed screen was using, so the change line has a receiver whose call
    // can be waited for.
    witness.open(QStringLiteral("/MANAGEMENT/NETWORK"));
    answer(kIpAddress, QStringLiteral("10.0.0.7"));
    daemon_.send(QStringLiteral("CHG ") + kIpAddress + QStringLiteral("=10.0.0.9\r\n"));
    // Handled after the answer: nothing reached the destroyed screen.
    ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
    EXPECT_EQ(witness.calls, QStringList({"changed /MANAGEMENT/NETWORK.IpAddress=10.0.0.9"}));
}

TEST_F(ListScreenTest, RemovingRowsByNameTakesTheFirstAndTheCursorSkipsIt)
{
    ScreenData menu(display_.get());
    for (const char* caption : {"A", "B", "B", "C"}) {
        menu.addRow(QString::fromLatin1(caption), nullptr);
    }
    open(&menu);
    // Two rows carry this name, and one has to remain.
    menu.removeRow(QStringLiteral("B"));
    menu.removeRow(QStringLiteral("D"));
    EXPECT_EQ(topTexts(), QStringList({"A", "B", "C"}));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    // Two steps down from A pass the remaining B and reach C, at index 2. A cursor that still held
    // the removed row would stop one short.
    EXPECT_EQ(menu.cursor().current(), menu.rows().at(2)->collection);
    menu.removeAllRows();
    EXPECT_TRUE(menu.rows().isEmpty());
    EXPECT_TRUE(topTexts().isEmpty());
}

TEST_F(ListScreenTest, APlaceholderVersionAnswerRenewsTheInstanceOncePerNumber)
{
    Bx3Property version3 = propertyAt(QStringLiteral("/MANAGEMENT/UID.AddonHwVersion3"));
    Bx3Property version5 = propertyAt(QStringLiteral("/MANAGEMENT/UID.AddonHwVersion5"));
    Bx3Property name = propertyAt(QStringLiteral("/MANAGEMENT/UID.Name"));
    CountingList identity(display_.get());
    identity.addPropertyRow(QStringLiteral("Add-on 3"), &version3, nullptr);
    identity.addPropertyRow(QStringLiteral("Add-on 5"), &version5, nullptr);
    identity.addPropertyRow(QStringLiteral("Name"), &name, nullptr);
    identity.setInstance(QString());
    // Forgets the call above, so that what is counted from here on are renewals.
    identity.instances.clear();
    open(&identity);
    requestsSent(4);
    answer(QStringLiteral("/MANAGEMENT/UID.AddonHwVersion3"), QStringLiteral("0.0.0b0"));
    ASSERT_TRUE(processEventsUntil([&] { return identity.instances.size() == 1; }));
    identity.reactivate();
    requestsSent(5);
    // Number 3 has had its renewal, so this repeat adds none; number 5 is new and adds the second.
    // Name has the same value, but its path is no version number.
    answer(QStringLiteral("/MANAGEMENT/UID.AddonHwVersion3"), QStringLiteral("0.0.0b0"));
    answer(QStringLiteral("/MANAGEMENT/UID.AddonHwVersion5"), QStringLiteral("0.0.0b0"));
    answer(QStringLiteral("/MANAGEMENT/UID.Name"), QStringLiteral("0.0.0b0"));
    // A change notification with that value renews nothing.
    daemon_.send(
        QStringLiteral("CHG /MANAGEMENT/UID.AddonHwVersion7=0.0.0b0\r\n"
                       "CHG /MANAGEMENT/UID.Name=Panel\r\n"));
    // The change of Name is the last line sent, so when it shows, the answers and the notification
    // for version 7 have been handled.
    ASSERT_TRUE(processEventsUntil([&] { return topTexts().contains(QStringLiteral("Panel")); }));
    // The rows for versions 3 and 5 still show the placeholder; Name had it too until "Panel"
    // replaced it.
    EXPECT_EQ(topTexts().count(QStringLiteral("0.0.0b0")), 2);
    // One renewal for number 3 and one for number 5, each with the empty instance the screen was
    // given at the start.
    EXPECT_EQ(identity.instances, QStringList({"", ""}));
}
