#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace bxr {
namespace blueriver {
namespace detail {

// Lets the callbacks of commands outlive the object that sent them: the API
// client may answer a command after its sender is gone. A guarded callback
// runs only while its owner lives, and the owner's close() waits for one
// that is running, so that no callback sees a half-destroyed owner.
class CallbackGuard
{
public:
    using Callback = std::function<void(rapidjson::Value&)>;

    CallbackGuard() : state_(std::make_shared<State>()) {}
    ~CallbackGuard() { close(); }
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;

    // From here on guarded callbacks do nothing. Call it first in the
    // owner's destructor.
    void close()
    {
        std::lock_guard<std::recursive_mutex> lock(state_->mutex);
        state_->open = false;
    }

    // Taken by value to be moved into the guard (which clang-tidy misses).
    Callback guard(Callback callback) const  // NOLINT(performance-unnecessary-value-param)
    {
        return [state = state_, callback = std::move(callback)](rapidjson::Value& value) {
            std::lock_guard<std::recursive_mutex> lock(state->mutex);
            if (state->open) {
                callback(value);
            }
        };
    }

private:
    struct State
    {
        // Recursive: a callback may end up in a guarded callback of the same
        // owner on its thread.
        std::recursive_mutex mutex;
        bool open = true;
    };
    std::shared_ptr<State> state_;
};

}  // namespace detail
}  // namespace blueriver
}  // namespace bxr
