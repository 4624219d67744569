#pragma once

#include <mutex>

// The process-wide instance of a table model: made on first use, forgotten
// when the database bootstrap deletes it at shutdown, so that the next use
// (a test that starts afresh) makes a new one. The model befriends this
// class for its protected constructor.
template <typename Model>
class TableModelInstance
{
public:
    static Model* get()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (instance_ == nullptr) {
            instance_ = new Model();
        }
        return instance_;
    }
    // From the model's destructor.
    static void forget(const Model* model)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (instance_ == model) {
            instance_ = nullptr;
        }
    }

private:
    static inline std::mutex mutex_;
    static inline Model* instance_ = nullptr;
};
