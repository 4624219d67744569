#pragma once

#include "runtime/Lock.h"

#include <pthread.h>

// The owner may lock again and must unlock as often.
class RecursiveMutex : public Lock
{
public:
    RecursiveMutex();
    ~RecursiveMutex() override;

    int lock() override;
    int unlock() override;

private:
    pthread_mutex_t mutex_;
};
