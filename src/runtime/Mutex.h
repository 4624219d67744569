#pragma once

#include "runtime/Lock.h"

#include <pthread.h>

// Non-recursive: a second lock() by the owner blocks for good.
class Mutex : public Lock
{
public:
    Mutex();
    ~Mutex() override;

    int lock() override;
    int unlock() override;

private:
    pthread_mutex_t mutex_;
};
