#pragma once

#include "runtime/ThreadPool.h"
#include "runtime/UnderlyingRunnable.h"

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>

namespace bxr {
namespace blueriver {
namespace detail {

// One text command of the API client and its pair of callbacks. It is
// answered once: resolve or reject copies the answer and schedules the
// command on a pool, whose worker then calls the matching callback.
class Command : public bxr::async::UnderlyingRunnable, public std::enable_shared_from_this<Command>
{
public:
    using Callback = std::function<void(rapidjson::Value&)>;

    // No request id yet.
    static constexpr int kNoRequestId = -1;

    Command(std::string message, Callback&& onSuccess, Callback&& onFailure);
    ~Command() override;

    std::string getMessage() const { return message_; }
    int getRequestId() const { return requestId_; }
    void setRequestId(int id) { requestId_ = id; }

    void resolve(bxr::async::ThreadPool* pool, rapidjson::Value& value);
    void reject(bxr::async::ThreadPool* pool, rapidjson::Value& value);
    // resolve() or reject().
    void answer(bxr::async::ThreadPool* pool, rapidjson::Value& value, bool resolved);

    // On a pool worker; the callbacks are released there, after the call.
    void run() override;

private:
    std::string message_;
    int requestId_ = kNoRequestId;
    bool resolved_ = false;
    rapidjson::Document result_;
    Callback onSuccess_;
    Callback onFailure_;
};

}  // namespace detail
}  // namespace blueriver
}  // namespace bxr
