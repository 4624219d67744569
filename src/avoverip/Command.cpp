#include "avoverip/Command.h"

#include <utility>

namespace bxr {
namespace blueriver {
namespace detail {

constexpr int Command::kNoRequestId;

Command::Command(std::string message, Callback&& onSuccess, Callback&& onFailure)
    : message_(std::move(message)),
      onSuccess_(std::move(onSuccess)),
      onFailure_(std::move(onFailure))
{}

Command::~Command() = default;

void Command::resolve(bxr::async::ThreadPool* pool, rapidjson::Value& value)
{
    answer(pool, value, true);
}

void Command::reject(bxr::async::ThreadPool* pool, rapidjson::Value& value)
{
    answer(pool, value, false);
}

void Command::answer(bxr::async::ThreadPool* pool, rapidjson::Value& value, bool resolved)
{
    // A copy of its own: the message it came in is dropped at once.
    result_.CopyFrom(value, result_.GetAllocator());
    resolved_ = resolved;
    pool->schedule(shared_from_this());
}

void Command::run()
{
    // Both are let go here, on the worker: what they hold may take other
    // locks as it goes, which the client's queue mutex, under which the
    // command itself may be dropped, must not be held for.
    Callback onSuccess;
    Callback onFailure;
    onSuccess.swap(onSuccess_);
    onFailure.swap(onFailure_);
    Callback& callback = resolved_ ? onSuccess : onFailure;
    if (callback) {
        callback(result_);
    }
}

}  // namespace detail
}  // namespace blueriver
}  // namespace bxr
