#pragma once

#include "edid/EdidSlotDatabaseModel.h"
#include "routing/TableModelInstance.h"

// The table `edids`: the first 256 bytes of each user (rows 0-99) and dynamic (rows 100-123) EDID
// image.
class EdidDatabaseModel : public EdidSlotDatabaseModel
{
public:
    // Created on first use; the database bootstrap deletes it at shutdown.
    static EdidDatabaseModel* getInstance();
    ~EdidDatabaseModel() override;

    int getEdid(unsigned slot, unsigned char* buffer, unsigned length)
    {
        return getSlot(slot, buffer, length);
    }
    int setEdid(unsigned slot, const unsigned char* data, unsigned length)
    {
        return setSlot(slot, data, length);
    }
    int clearEdid(unsigned slot) { return clearSlot(slot); }

protected:
    friend class TableModelInstance<EdidDatabaseModel>;
    EdidDatabaseModel();
};
