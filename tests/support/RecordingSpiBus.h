#pragma once

#include "runtime/hw/SpiBus.h"

#include <vector>

// A SpiBus that records each message (its transactions) and the settings it
// came with, and answers `result` to every one.
class RecordingSpiBus : public SpiBus
{
public:
    void lock() override { ++depth; }
    void unlock() override { --depth; }
    ErrorCode executeTransactions(const Transaction* transactions, unsigned count,
                                  const CommonSettings* settings) override
    {
        messages.emplace_back(transactions, transactions + count);
        lastSettings = settings;
        return ErrorCode(result);
    }

    std::vector<std::vector<Transaction>> messages;
    const CommonSettings* lastSettings = nullptr;
    unsigned result = 0;
    int depth = 0;  // how often the bus is held
};
