// What an output's audio embedder sends to its two chips, from the requested
// source and the receiver's presence, and how a refused or failed command
// is applied again.
#include "avoverip/VyrAudioEmbedder.h"
#include "avoverip/VyrOutputBoard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bxr::VyrAudioEmbedder;
using bxr::blueriver::AudioSource;
using Lines = std::vector<std::string>;

// The embedder's two senders only write down each command and keep its outcome callback, so a test
// can refuse a command through accept_ or fail it later by calling the outcome.
class VyrAudioEmbedderTest : public ::testing::Test
{
protected:
    VyrAudioEmbedderTest()
        : embedder_(
              &receiver_, 9,
              [this](AudioSource source, const VyrAudioEmbedder::Outcome& outcome) {
                  // The command is recorded even when it is refused; accept_ only decides what the
                  // embedder is told.
                  sent_.push_back("source " + std::to_string(static_cast<int>(source)));
                  outcomes_.push_back(outcome);
                  return accept_;
              },
              [this](bool remove, const VyrAudioEmbedder::Outcome& outcome) {
                  sent_.push_back(remove ? "remove true" : "remove false");
                  outcomes_.push_back(outcome);
                  return accept_;
              })
    {}
    Lines take()
    {
        // Swapping empties sent_, so a take() shows only what went since the last one. outcomes_
        // is not emptied and keeps growing.
        Lines taken;
        taken.swap(sent_);
        return taken;
    }

    bxr::ObservableVariable<bool> receiver_{false};
    Lines sent_;
    std::vector<VyrAudioEmbedder::Outcome> outcomes_;
    bool accept_ = true;
    // Declared last: its callbacks use the members above, so it must be built after them and
    // destroyed before them.
    VyrAudioEmbedder embedder_;
};

TEST_F(VyrAudioEmbedderTest, OffIsAppliedAtEveryRequestAndConnectOtherSourcesOncePerChange)
{
    // Nothing goes while the receiver is away; its first connect applies Off.
    embedder_.updateEmbedAudio(AudioSource::Off);
    EXPECT_EQ(take(), Lines{});
    receiver_.set(true);
    // Off and Hdmi send the same source number, 2; the remove flag tells them apart.
    EXPECT_EQ(take(), (Lines{"remove true", "source 2"}));
    embedder_.updateEmbedAudio(AudioSource::Off);
    EXPECT_EQ(take(), (Lines{"remove true", "source 2"}));

    embedder_.updateEmbedAudio(AudioSource::AudioLayer);
    EXPECT_EQ(take(), (Lines{"remove false", "source 8"}));
    embedder_.updateEmbedAudio(AudioSource::AudioLayer);
    EXPECT_EQ(take(), Lines{});

    // Requested while away: applied at the connect.
    receiver_.set(false);
    embedder_.updateEmbedAudio(AudioSource::Hdmi);
    EXPECT_EQ(take(), Lines{});
    receiver_.set(true);
    EXPECT_EQ(take(), (Lines{"remove false", "source 2"}));
    // A reconnect sends nothing here, as Hdmi is already applied.
    receiver_.set(false);
    receiver_.set(true);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(embedder_.getAppliedSource(), AudioSource::Hdmi);
}

TEST_F(VyrAudioEmbedderTest, ARefusedOrFailedCommandIsAppliedAgainAtTheNextConnect)
{
    receiver_.set(true);
    take();
    accept_ = false;
    embedder_.updateEmbedAudio(AudioSource::AudioLayer);
    // A refused remove command does not hold back the source command. With both refused the
    // applied source is None, and the next connect sends the pair again.
    EXPECT_EQ(take(), (Lines{"remove false", "source 8"}));
    EXPECT_EQ(embedder_.getAppliedSource(), AudioSource::None);
    accept_ = true;
    receiver_.set(false);
    receiver_.set(true);
    EXPECT_EQ(take(), (Lines{"remove false", "source 8"}));
    EXPECT_EQ(embedder_.getAppliedSource(), AudioSource::AudioLayer);

    // The server answers the last one with a failure.
    outcomes_.back()(false);
    EXPECT_EQ(embedder_.getAppliedSource(), AudioSource::None);
    receiver_.set(false);
    receiver_.set(true);
    EXPECT_EQ(take(), (Lines{"remove false", "source 8"}));

    // An outcome of an earlier application, or one that comes after the
    // embedder is gone, changes nothing.
    const VyrAudioEmbedder::Outcome early = outcomes_.front();
    early(false);
    EXPECT_EQ(embedder_.getAppliedSource(), AudioSource::AudioLayer);
}

TEST(VyrOutputBoardMacTest, TheWholeTextMustBeAMacAddress)
{
    // Colons, dashes and dotted groups of four are taken, bare digits are not. A valid address
    // with one more character before or after it fails, so the match must cover the text from end
    // to end.
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"02:00:00:03:00:01", true},
        {"02-00-00-03-00-01", true},
        {"0200.0003.0001", true},
        {"aB:cD:eF:01:23:45", true},
        {"02:00:00:03:00:01x", false},
        {"x02:00:00:03:00:01", false},
        {"A1B2C3D4E5F6", false},
        {"02:00:00:03:00", false},
        {"02:00:00:03:00:0g", false},
        {"0200.0003.0001.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bxr::VyrOutputBoard::isMacText(c.text), c.valid) << c.text;
    }
    // Both spellings hold the octets 02 00 00 03 00 01, so the ids come out as the same text.
    EXPECT_EQ(bxr::blueriver::DeviceId("0200.0003.0001").toString(),
              bxr::blueriver::DeviceId("02-00-00-03-00-01").toString());
}

}  // namespace
