/*
 * Keeps an in-memory slot array in step with two database tables, splitting each image into 256
 * bytes for one and 128 for the other. Loading fills memory from the rows; storing writes both
 * rows before it touches memory, so a failed write leaves the slot as it was.
 */
#include "edid/DatabaseEdidStorage.h"

#include "edid/DisplayIdDatabaseModel.h"
#include "edid/EdidDatabaseModel.h"

#include <array>

DatabaseEdidStorage::DatabaseEdidStorage(unsigned count, unsigned firstDatabaseSlot)
    : RandomAccessEdidStorage(count), first_(firstDatabaseSlot)
{}

DatabaseEdidStorage::~DatabaseEdidStorage() = default;

ErrorCode DatabaseEdidStorage::load()
{
    EdidDatabaseModel* edids = EdidDatabaseModel::getInstance();
    DisplayIdDatabaseModel* displayIds = DisplayIdDatabaseModel::getInstance();
    for (unsigned i = 0; i < getEdidCount(); ++i) {
        std::array<unsigned char, Edid::kSize> image{};
        if (edids->getEdid(first_ + i, image.data(), kEdidRowSize) != 0 ||
            displayIds->getDisplayId(first_ + i, image.data() + kEdidRowSize, kDisplayIdRowSize) !=
                0) {
            return ErrorCode(1);
        }
        Edid loaded(image.data());
        // The qualified call skips the override below, which would write the rows just read back
        // to the tables.
        RandomAccessEdidStorage::store(i, &loaded).ignoreErrorCheck();  // memory: never fails
    }
    return ErrorCode::ok;
}

bool DatabaseEdidStorage::writeRows(unsigned row, const Edid& edid)
{
    EdidDatabaseModel* edids = EdidDatabaseModel::getInstance();
    Database* database = edids->getDatabase();
    if (database == nullptr) {
        return false;
    }
    // Null stands for an image without a DisplayID block. The row is still set in that case, since
    // skipping it would leave the block of an earlier image there.
    const unsigned char* displayId = edid.hasDisplayIdIgnoreExtensionCount()
                                         ? edid.getDisplayIdDataIgnoreExtensionCountConst()
                                         : nullptr;
    Database::Transaction transaction(database);
    // The chain reaches commit only after both row writes have returned 0.
    return edids->setEdid(row, edid.getData(), kEdidRowSize) == 0 &&
           DisplayIdDatabaseModel::getInstance()->setDisplayId(row, displayId, kDisplayIdRowSize) ==
               0 &&
           transaction.commit() == 0;
}

ErrorCode DatabaseEdidStorage::store(unsigned index, const Edid* edid)
{
    if (index >= getEdidCount() || edid == nullptr) {
        return ErrorCode(2);
    }
    if (!writeRows(first_ + index, *edid)) {
        return ErrorCode(1);
    }
    return RandomAccessEdidStorage::store(index, edid);
}
