/*
 * Turns the requested audio source and the receiver's presence into pairs of commands. A new
 * request and a presence change both end in handleVyrRxConnected(), which compares the requested
 * source with the applied one and calls apply() when something is to be sent. The applied source
 * is recorded before the commands go and falls back to None on a refusal or a failed outcome. One
 * recursive mutex covers this state.
 */
#include "avoverip/VyrAudioEmbedder.h"

#include <utility>

namespace bxr {

using blueriver::AudioSource;

VyrAudioEmbedder::VyrAudioEmbedder(ObservableVariable<bool>* receiverConnected, int portId,
                                   SetAudioSourceCallback setAudioSource,
                                   RemoveAudioCallback removeAudio)
    : setAudioSource_(std::move(setAudioSource)),
      removeAudio_(std::move(removeAudio)),
      receiverConnected_(receiverConnected),
      state_(std::make_shared<State>()),
      name_("VyrAudioEmbedder_O" + std::to_string(portId)),
      logger_(name_.c_str())
{
    // Subscribed last, because the handler uses the state and callbacks set up above and may run
    // on another thread.
    receiverConnected_->addDelegate<VyrAudioEmbedder, &VyrAudioEmbedder::handleVyrRxConnected>(
        this);
}

VyrAudioEmbedder::~VyrAudioEmbedder()
{
    // Waits for a handler running on another thread.
    receiverConnected_->removeDelegate<VyrAudioEmbedder, &VyrAudioEmbedder::handleVyrRxConnected>(
        this);
}

AudioSource VyrAudioEmbedder::getRequestedSource() const
{
    std::lock_guard<std::recursive_mutex> guard(state_->mutex);
    return state_->requested;
}

AudioSource VyrAudioEmbedder::getAppliedSource() const
{
    std::lock_guard<std::recursive_mutex> guard(state_->mutex);
    return state_->applied;
}

void VyrAudioEmbedder::updateEmbedAudio(AudioSource source)
{
    logger_.debug("UpdateEmbedAudio called with EmbedAudioPropertyType value [%d]",
                  static_cast<int>(source));
    std::lock_guard<std::recursive_mutex> guard(state_->mutex);
    state_->requested = source;
    // With the receiver away this returns at once, and the stored request waits for the next
    // connect.
    handleVyrRxConnected(receiverConnected_->get());
}

void VyrAudioEmbedder::handleVyrRxConnected(bool connected)
{
    if (!connected) {
        return;
    }
    // The decision and its commands under one lock: two threads deciding
    // at once must not send their commands interleaved.
    std::lock_guard<std::recursive_mutex> guard(state_->mutex);
    const AudioSource requested = state_->requested;
    if (requested == AudioSource::Off) {
        state_->applied = AudioSource::Off;
        apply(true, AudioSource::Hdmi);
        return;
    }
    if (state_->applied == requested) {
        return;
    }
    // Example: a new embedder gets AudioLayer while the receiver is away, so applied is still
    // None; the connect sends the commands, and a second connect finds both equal and sends
    // nothing.
    state_->applied = requested;
    apply(false, requested);
}

void VyrAudioEmbedder::apply(bool removeAudio, AudioSource source)
{
    // A new number makes older outcomes void: a failure of attempt 3 that arrives after attempt 4
    // has begun changes nothing.
    const unsigned attempt = ++state_->attempt;
    const std::weak_ptr<State> state = state_;
    const Outcome outcome = [state, attempt](bool succeeded) {
        if (!succeeded) {
            failed(state, attempt);
        }
    };
    // Both commands are tried even when the first is refused; an empty callback counts as refused
    // too.
    const bool removed = removeAudio_ && removeAudio_(removeAudio, outcome);
    const bool set = setAudioSource_ && setAudioSource_(source, outcome);
    if (!removed || !set) {
        state_->applied = AudioSource::None;
    }
}

void VyrAudioEmbedder::failed(const std::weak_ptr<State>& state, unsigned attempt)
{
    const std::shared_ptr<State> alive = state.lock();
    if (!alive) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(alive->mutex);
    // A later application has its own outcome.
    if (alive->attempt == attempt) {
        alive->applied = AudioSource::None;
    }
}

}  // namespace bxr
