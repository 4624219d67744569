#pragma once

// What a controller would see of an update task: its step states, its status
// texts (empty ones left out) and the device it identified. The task's thread
// writes; a test reads under the mutex or once the task has ended.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class TaskWatcher
{
public:
    void onState(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(mutex);
        states.push_back(name);
    }
    void onStatus(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (!text.empty()) {
            statuses.push_back(text);
        }
    }
    void onDevice(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(mutex);
        device = text;
    }
    bool sawStatus(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(mutex);
        return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
    }
    // The latest status text, "" before the first.
    std::string lastStatus()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return statuses.empty() ? std::string() : statuses.back();
    }

    std::mutex mutex;
    std::vector<std::string> states;
    std::vector<std::string> statuses;
    std::string device;
};
