#pragma once

namespace bxr {
namespace async {

// One unit of work for a ThreadPool.
class UnderlyingRunnable
{
public:
    virtual ~UnderlyingRunnable() = default;
    virtual void run() = 0;
};

}  // namespace async
}  // namespace bxr
