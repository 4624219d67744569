#pragma once

#include "avoverip/AudioSource.h"
#include "runtime/BxrLogger.h"
#include "runtime/ObservableVariable.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace bxr {

// Decides which audio commands go to an output's chip and its receiver,
// from the requested source and the receiver's presence. "Off" is applied
// on every request and every connect of the receiver; another source once
// per change, or at the next connect when the receiver is away. A command
// that was refused, or that the server answered with a failure, does not
// count as applied: the next connect applies the request again.
class VyrAudioEmbedder
{
public:
    // Told once the server answered a command: false for a failure.
    using Outcome = std::function<void(bool succeeded)>;
    // Each returns false when the command was refused at once (its outcome
    // is then never told).
    using SetAudioSourceCallback = std::function<bool(blueriver::AudioSource, Outcome)>;
    using RemoveAudioCallback = std::function<bool(bool, Outcome)>;

    // The receiver's presence is observed until the embedder goes; it must
    // outlive the embedder.
    VyrAudioEmbedder(ObservableVariable<bool>* receiverConnected, int portId,
                     SetAudioSourceCallback setAudioSource, RemoveAudioCallback removeAudio);
    virtual ~VyrAudioEmbedder();
    VyrAudioEmbedder(const VyrAudioEmbedder&) = delete;
    VyrAudioEmbedder& operator=(const VyrAudioEmbedder&) = delete;

    // On the board thread.
    void updateEmbedAudio(blueriver::AudioSource source);
    // On every change of the receiver's presence (the client's threads).
    void handleVyrRxConnected(bool connected);

    blueriver::AudioSource getRequestedSource() const;
    blueriver::AudioSource getAppliedSource() const;

private:
    // Shared with the outcomes of commands, which may come after the
    // embedder is gone.
    struct State
    {
        // Recursive: held across the callbacks, which may report on the
        // same thread.
        mutable std::recursive_mutex mutex;
        blueriver::AudioSource requested = blueriver::AudioSource::Off;
        blueriver::AudioSource applied = blueriver::AudioSource::None;
        // Counts the applications; an outcome counts only for its own.
        unsigned attempt = 0;
    };

    // Caller holds the state's mutex.
    void apply(bool removeAudio, blueriver::AudioSource source);
    static void failed(const std::weak_ptr<State>& state, unsigned attempt);

    SetAudioSourceCallback setAudioSource_;
    RemoveAudioCallback removeAudio_;
    ObservableVariable<bool>* receiverConnected_;
    std::shared_ptr<State> state_;
    std::string name_;
    Log::Logger logger_;
};

}  // namespace bxr
