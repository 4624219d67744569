#pragma once

#include "objecttree/Database.h"
#include "runtime/Mutex.h"

// A table of one blob per EDID slot (`slot` INTEGER primary key, `data`),
// the shape of both `edids` and `displayids`; the two models differ only in
// their statement texts. Every operation holds the connection lock and then
// the model's mutex from binding to reset, so no two threads share a
// prepared statement and a caller's transaction covers the statement.
class EdidSlotDatabaseModel : public Database::Model
{
public:
    struct Texts
    {
        const char* create;
        const char* select;
        const char* insert;
        const char* remove;
    };

    ~EdidSlotDatabaseModel() override;

    const char* getCreateCommand() override;
    int prepareStatements(Database* database) override;

    // 0 or -1. Copies at most length bytes of the slot's blob; no row, NULL
    // or an empty blob zero all length bytes; a shorter blob fills only its
    // own length.
    int getSlot(unsigned slot, unsigned char* buffer, unsigned length);
    // 0 or -1; null data stores SQL NULL. A second write replaces the row.
    int setSlot(unsigned slot, const unsigned char* data, unsigned length);
    // 0 or -1; deletes the row.
    int clearSlot(unsigned slot);

    // The connection the statements were prepared on; null before.
    Database* getDatabase() const { return database_; }

protected:
    explicit EdidSlotDatabaseModel(const Texts& texts);

private:
    const Texts texts_;
    Database* database_ = nullptr;
    Mutex mutex_;
    Database::Statement select_;
    Database::Statement insert_;
    Database::Statement delete_;
};
