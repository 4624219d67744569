#pragma once

#include "edid/RandomAccessEdidStorage.h"

// A slot array kept in the `edids` (bytes 0-255) and `displayids` (the
// DisplayID block) tables; slot i is row firstDatabaseSlot + i of both.
// The two rows of one image are written in one transaction, so a failure
// leaves neither half new.
class DatabaseEdidStorage : public RandomAccessEdidStorage
{
public:
    static constexpr unsigned kEdidRowSize = 256;
    static constexpr unsigned kDisplayIdRowSize = 128;

    DatabaseEdidStorage(unsigned count, unsigned firstDatabaseSlot);
    ~DatabaseEdidStorage() override;

    // Every slot from the tables, in order: a missing row reads as zeros.
    // Code 1 on a database failure; the slots before it are loaded.
    [[nodiscard]] ErrorCode load();
    // Code 2 beyond the count, code 1 when the rows cannot be written (the
    // slot and the tables then keep their old content); else the memory copy
    // and the callbacks.
    [[nodiscard]] ErrorCode store(unsigned index, const Edid* edid) override;

private:
    bool writeRows(unsigned row, const Edid& edid);

    const unsigned first_;
};
