/*
 * Tests the layers below the crosspoint: their fixed attributes, the change list that a
 * transaction collects, the calls a commit makes, and the refresh that carries signal status from
 * inputs to outputs. Changes are recorded per destination, then sent to the port configurator and
 * the router, and the refresh afterwards notifies rooms and the HDCP manager. Recording doubles
 * log these calls, so an empty log proves that nothing was touched. Several tests take one
 * collaborator away, such as the router or the configurator, to show what still works without it.
 */
#include "RecordingRoom.h"
#include "RecordingXpPropertyUpdate.h"
#include "RoutingFixture.h"
#include "protocol/CpuRedundancyHandlerInterface.h"
#include "routing/HDCPManagerInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(LayerAttributes, VideoAndAudioRouteInputsToOutputsWithOneSourceEach)
{
    VideoLayer video(nullptr, nullptr);
    ForwardAudioLayer audio(nullptr);
    const struct
    {
        const Layer* layer;
        LayerType_t type;
        const char* name;
        const char* nameP;
    } layers[] = {{&video, LAYER_VIDEO, "VIDEO", "Video"}, {&audio, LAYER_AUDIO, "AUDIO", "Audio"}};

    for (const auto& l : layers) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.layer->getLayerType(), l.type);
        EXPECT_STREQ(l.layer->getName(), l.name);
        EXPECT_STREQ(l.layer->getNameP(), l.nameP);
        EXPECT_FALSE(l.layer->isBidirectional());
        EXPECT_TRUE(l.layer->isMuteAvailable());
        EXPECT_EQ(l.layer->getSubPortCount(), 0);
        EXPECT_EQ(l.layer->getMaxNumberOfSources(), 1);
        // One input may feed up to 65535 outputs, the largest 16-bit value, while an output takes
        // a single source.
        EXPECT_EQ(l.layer->getMaxNumberOfDestinations(), 65535);
        EXPECT_FALSE(l.layer->isOutputAvailableAsSource());
        EXPECT_TRUE(l.layer->isInputAvailableAsSource());
        EXPECT_TRUE(l.layer->isOutputAvailableAsDestination());
        EXPECT_FALSE(l.layer->isInputAvailableAsDestination());
        EXPECT_EQ(l.layer->getVCPPortCount(), 0);
        EXPECT_FALSE(l.layer->isVCPSupported());
        EXPECT_FALSE(l.layer->isAllRoutingPossible());
        EXPECT_FALSE(l.layer->isLogicalLevelBidirectional());
    }
}

TEST(LayerTypeNames, IndexTheTwoTablesAndGiveNothingOutOfRange)
{
    const char* const names[] = {"VIDEO", "AUDIO", "RETAUDIO", "SERIAL", "IR", "USBKVM"};
    const char* const namesP[] = {"Video", "Audio", "RetAudio", "Serial", "Ir", "UsbKvm"};
    // Both arrays are indexed by the enum value, so their order must match it. A new layer type
    // needs a name in each, or the loop reads past their end.
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        EXPECT_STREQ(getLayerTypeName(static_cast<LayerType_t>(t)), names[t]);
        EXPECT_STREQ(getLayerTypeNameP(static_cast<LayerType_t>(t)), namesP[t]);
    }
    // The result is an empty string, not null, so callers may use it as text without a check.
    EXPECT_STREQ(getLayerTypeName(LAYER_NONE), "");
    EXPECT_STREQ(getLayerTypeNameP(LAYER_NONE), "");
}

// Changes recorded straight into one transaction of the VIDEO layer.
struct ChangeCase
{
    const char* name;
    // "c1,5": connect input 1 to output 5; "d5": disconnect output 5.
    std::vector<std::string> changes;
    // The change list at the end, in the same notation.
    std::vector<std::string> entries;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ChangeCase& c)
{
    return out << c.name;
}

class LayerChanges : public RoutingFixture, public ::testing::WithParamInterface<ChangeCase>
{
};

// Each case is replayed into the layer and the resulting list is written back in the same
// notation. Replacing an entry keeps its place: after "c1,6", "c2,5" and "c3,6" the list is
// "c3,6", "c2,5", because output 6 was touched first.
TEST_P(LayerChanges, KeepOneEntryPerDestinationWithItsLastChange)
{
    HighSpeedLayer* layer = videoLayer();
    video()->startTransaction();
    for (const std::string& change : GetParam().changes) {
        // For "c1,5" the comma is at 2, so the input is the one character before it and the output
        // is the rest after it. A disconnect has no comma and does not use the position.
        const std::size_t comma = change.find(',');
        if (change[0] == 'c') {
            layer->addSwitchChange(port("I" + change.substr(1, comma - 1)),
                                   port("O" + change.substr(comma + 1)), true);
        } else {
            // The call needs a source even for a disconnect. I1 is only a filler, and the notation
            // below leaves it out.
            layer->addSwitchChange(port("I1"), port("O" + change.substr(1)), false);
        }
    }
    std::vector<std::string> entries;
    // The list is copied while the transaction is still open, because ending it empties the list,
    // as the last check confirms.
    for (const change_entry_t& entry : layer->getChangeList()) {
        const unsigned output = entry.destination & PhysicalPort::kMainPortMask;
        entries.push_back(entry.connect ? "c" + std::to_string(entry.source & 0x07FF) + "," +
                                              std::to_string(output)
                                        : "d" + std::to_string(output));
    }
    video()->endTransaction();

    EXPECT_EQ(entries, GetParam().entries);
    EXPECT_TRUE(layer->getChangeList().empty());
}

// clang-format off
const ChangeCase kChanges[] = {
    {"ALaterConnectReplacesTheEarlierOne", {"c1,5", "c2,5"}, {"c2,5"}},
    // On purpose: the disconnect wins, or a muted output would stay live.
    {"ALaterDisconnectReplacesAConnect", {"c1,5", "d5"}, {"d5"}},
    {"AConnectAfterADisconnect", {"d5", "c3,5"}, {"c3,5"}},
    {"DestinationsKeepTheOrderTheyWereFirstTouched", {"c1,6", "c2,5", "c3,6"}, {"c3,6", "c2,5"}},
    {"Nothing", {}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Layer, LayerChanges, ::testing::ValuesIn(kChanges), caseName<ChangeCase>);

class PassiveRedundancy : public CpuRedundancyHandlerInterface
{
public:
    // At mode 1 the layer updates its software state but leaves router and boards alone.
    int getMode() override { return 1; }
};

class RecordingHdcpManager : public HDCPManagerInterface
{
public:
    void setHDCP() override { ++calls; }
    unsigned calls = 0;
};

class LayerTest : public RoutingFixture
{
protected:
    LayerTest() : room_("A", video())
    {
        // The room covers the first four inputs and outputs. The receiver is attached after the
        // binding, and it is declared before the room so that it outlives the room's pointer to
        // it.
        for (uint16_t n = 1; n <= 4; ++n) {
            room_.bind(PORT_INPUT, n);
            room_.bind(PORT_OUTPUT, n);
        }
        room_.setXpPropertyUpdateInterface(&receiver_);
    }

    // Ports whose boards cannot measure signal presence show the
    // crosspoint's own detection.
    static void unmeasured(const std::vector<std::string>& ids)
    {
        for (const std::string& id : ids) {
            port(id)->getPortStatus().setPortStatusIOCard(0);
        }
    }

    static bool signal(const std::string& id)
    {
        return port(id)->getPortStatus().getPortStatusXP();
    }

    RecordingXpPropertyUpdate receiver_;
    RecordingRoom room_;
};

TEST_F(LayerTest, ATransactionWithoutChangesCallsNothing)
{
    run("Connect I1 O1");
    unmeasured({"I1", "O1"});
    // Set behind the layer's back as a trap: if a refresh ran, O1 would take over this signal from
    // I1 and the check below would fail.
    port("I1")->getPortStatus().setPortStatusXP(true);
    videoLog_.clear();
    receiver_.log.clear();
    const unsigned reads = videoRouter_.signalReads;

    // The result has one value per operation and one more for the list. Connecting an existing
    // route and disconnecting one that was never made both give 3, while real changes give 0 in
    // the tests below.
    EXPECT_EQ(run("Connect I1 O1; Disconnect I2 O2"), (std::vector<unsigned>{3, 3, 3}));

    EXPECT_EQ(videoLog_, Lines());
    EXPECT_EQ(receiver_.log, Lines());
    // No status refresh ran: the output still shows no signal.
    EXPECT_FALSE(signal("O1"));
    EXPECT_EQ(videoRouter_.signalReads, reads);
}

TEST_F(LayerTest, InPassiveRedundancyModeOnlyTheSoftwareStateChanges)
{
    PassiveRedundancy passive;
    // The crosspoint gets a router in the next line, so the empty log comes from the passive mode
    // and not from missing hardware.
    PhysicalCrosspoint crosspoint(std::unique_ptr<Layer>(new VideoLayer(&passive, nullptr)), 4, 4);
    static_cast<HighSpeedLayer*>(crosspoint.getLayer())->setRouter(&videoRouter_);

    EXPECT_EQ(run("Connect I1 O1", &crosspoint), (std::vector<unsigned>{0, 0}));

    EXPECT_EQ(videoLog_, Lines());
    EXPECT_EQ(state(&crosspoint), "O1<I1");
}

TEST_F(LayerTest, WithoutARouterNeitherBoardsNorHardwareAreTouched)
{
    videoLayer()->setRouter(nullptr);

    // The operation still succeeds and the route appears in the state. Without a router the
    // configurator is skipped as well, although it is set.
    EXPECT_EQ(run("Connect I1 O1"), (std::vector<unsigned>{0, 0}));

    EXPECT_EQ(videoLog_, Lines());
    EXPECT_EQ(state(), "O1<I1");
}

TEST_F(LayerTest, WithoutAConfiguratorOnlyTheRouterIsCalled)
{
    VideoLayer::portConfigInterface = nullptr;

    // The whole list is one transaction. The mute turns the earlier connect of O3 into a
    // disconnect, so the router gets one call per output and a single commit.
    run("Connect I2 O3; DestinationMute O3 on; Connect I1 O4");

    EXPECT_EQ(videoLog_, (Lines{"disconnect(0,3)", "connect(1,4)", "commit()"}));
}

TEST_F(LayerTest, ANameFindsOnlyAnExistingLayerSpelledExactly)
{
    EXPECT_EQ(Layer::getLayerID("VIDEO"), LAYER_VIDEO);
    EXPECT_EQ(Layer::getLayerID("AUDIO"), LAYER_AUDIO);
    EXPECT_EQ(Layer::getLayerID("video"), LAYER_NONE);
    // SERIAL is a valid type name, but no such layer was created, so it is not found. Case and
    // trailing blanks count, and a null name is accepted and finds nothing.
    EXPECT_EQ(Layer::getLayerID("SERIAL"), LAYER_NONE);
    EXPECT_EQ(Layer::getLayerID("VIDEO "), LAYER_NONE);
    EXPECT_EQ(Layer::getLayerID(""), LAYER_NONE);
    EXPECT_EQ(Layer::getLayerID(nullptr), LAYER_NONE);
}

TEST_F(LayerTest, AChangedSourceConfigurationReachesEveryDestinationItFeeds)
{
    run("Connect I1 O1; Connect I1 O3; Connect I2 O2");
    videoLog_.clear();

    videoLayer()->sourcePortConfigChanged(PORT_INPUT, 1);
    EXPECT_EQ(videoLog_, (Lines{"setPortConfig(O1,I1)", "setPortConfig(O3,I1)"}));

    videoLog_.clear();
    // Three quiet cases share the check at the end: an input beyond the ports, an input that feeds
    // nothing, and a feeding input with no configurator set.
    videoLayer()->sourcePortConfigChanged(PORT_INPUT, 99);
    videoLayer()->sourcePortConfigChanged(PORT_INPUT, 4);
    VideoLayer::portConfigInterface = nullptr;
    videoLayer()->sourcePortConfigChanged(PORT_INPUT, 1);
    EXPECT_EQ(videoLog_, Lines());
}

// A VIDEO crosspoint of four ports with an HDCP manager that counts, and a
// room that shows input 2 and output 3.
class LayerStatusRefresh : public LayerTest
{
protected:
    // The members are initialized in the order of their declaration: the layer takes the manager's
    // address, and layer_ is read from the finished crosspoint, which owns it.
    LayerStatusRefresh()
        : crosspoint_(std::unique_ptr<Layer>(new VideoLayer(nullptr, &hdcp_)), 4, 4),
          layer_(static_cast<HighSpeedLayer*>(crosspoint_.getLayer())),
          shown_("A", &crosspoint_)
    {
        // The router must be in place before the connect. The log and the counter are reset after
        // it, so the tests see only what their own refresh causes.
        layer_->setRouter(&videoRouter_);
        shown_.bind(PORT_INPUT, 2);
        shown_.bind(PORT_OUTPUT, 3);
        shown_.setXpPropertyUpdateInterface(&shownReceiver_);
        run("Connect I2 O3", &crosspoint_);
        shownReceiver_.log.clear();
        hdcp_.calls = 0;
    }

    PhysicalPort* at(const std::string& id) { return port(id, &crosspoint_); }

    RecordingHdcpManager hdcp_;
    PhysicalCrosspoint crosspoint_;
    HighSpeedLayer* layer_;
    RecordingXpPropertyUpdate shownReceiver_;
    RecordingRoom shown_;
};

TEST_F(LayerStatusRefresh, ASourcePassThatChangesNoShownStatusEndsThere)
{
    // The input's board reports (0xFFFF), so its shown status never changes;
    // the output would show a change if the pass went on to it.
    at("O3")->getPortStatus().setPortStatusIOCard(0);
    // The signal array counts from 0, so index 1 is input 2.
    videoRouter_.signals[1] = 1;

    layer_->updatePortStatusCrosspoint(true);

    // The crosspoint's own detection on the input is updated, but O3 keeps its old value, and
    // neither the room nor the HDCP manager hears of it.
    EXPECT_TRUE(at("I2")->getPortStatus().getPortStatusXP());
    EXPECT_FALSE(at("O3")->getPortStatus().getPortStatusXP());
    EXPECT_EQ(shownReceiver_.log, Lines());
    EXPECT_EQ(hdcp_.calls, 0u);
}

TEST_F(LayerStatusRefresh, ASignalOnASourceReachesTheOutputsItFeedsAndTheirRooms)
{
    // With 0 in place of the board's report, the crosspoint's detection decides the shown status,
    // so a new signal now counts as a change.
    at("I2")->getPortStatus().setPortStatusIOCard(0);
    at("O3")->getPortStatus().setPortStatusIOCard(0);
    videoRouter_.signals[1] = 1;

    layer_->updatePortStatusCrosspoint(true);

    EXPECT_TRUE(at("I2")->getPortStatus().getPortStatusXP());
    EXPECT_TRUE(at("O3")->getPortStatus().getPortStatusXP());
    EXPECT_EQ(at("O3")->getPortStatus().getAggregatedPortStatus(), 0x000C);
    // Once for the input, once for the output.
    EXPECT_EQ(shownReceiver_.log,
              (Lines{"sourceStatus(VIDEO)", "destinationStatus(VIDEO)", "bx2()",
                     "sourceStatus(VIDEO)", "destinationStatus(VIDEO)", "bx2()"}));
    // The room is notified twice, but the HDCP manager is called once for the whole pass.
    EXPECT_EQ(hdcp_.calls, 1u);

    // Nothing changed since: the second pass ends at the sources.
    shownReceiver_.log.clear();
    layer_->updatePortStatusCrosspoint(true);
    EXPECT_EQ(shownReceiver_.log, Lines());
    EXPECT_EQ(hdcp_.calls, 1u);
}

TEST_F(LayerTest, AMutedDestinationOrSourceShowsNoSignal)
{
    // O1 and O3 share input 1, so muting O1 must hide the signal there and leave O3 as it is. O2
    // goes dark through its muted source instead.
    run("Connect I1 O1; Connect I2 O2; Connect I1 O3");
    unmeasured({"I1", "I2", "O1", "O2", "O3"});
    run("DestinationMute O1 on; SourceMute I2 on");
    videoRouter_.signals[0] = 1;
    videoRouter_.signals[1] = 1;

    videoLayer()->updatePortStatusCrosspoint(true);

    EXPECT_FALSE(signal("O1"));
    EXPECT_FALSE(signal("O2"));
    EXPECT_TRUE(signal("O3"));

    // Unmuting switches the hardware, and the refresh after the commit
    // brings the output in line.
    run("DestinationMute O1 off");
    EXPECT_TRUE(signal("O1"));
}

TEST_F(LayerTest, InputsTheRouterDoesNotReportOnHaveNoSignal)
{
    // This router reports on two inputs although the layer has more, and the refresh must not read
    // past the two entries.
    RecordingRouter small(&videoLog_, 2, 24);
    small.signals = {1, 1};
    videoLayer()->setRouter(&small);
    unmeasured({"I1", "I2", "I3"});
    // The stale signal is set on purpose: the refresh has to clear it, not merely leave the port
    // out.
    port("I3")->getPortStatus().setPortStatusXP(true);

    videoLayer()->updatePortStatusCrosspoint(true);

    EXPECT_TRUE(signal("I1"));
    EXPECT_TRUE(signal("I2"));
    EXPECT_FALSE(signal("I3"));
}

TEST_F(LayerTest, TheAudioLayerRefreshesWithoutAnHdcpManager)
{
    run("Connect I5 O7", audio());
    for (const char* id : {"I5", "O7"}) {
        port(id, audio())->getPortStatus().setPortStatusIOCard(0);
    }
    // Index 4 is input 5, which feeds O7. The audio layer has no HDCP manager to call, and the
    // signal must still reach the output.
    audioRouter_.signals[4] = 1;

    audioLayer()->updatePortStatusCrosspoint(true);

    EXPECT_TRUE(port("O7", audio())->getPortStatus().getPortStatusXP());
}

}  // namespace
