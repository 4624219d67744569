#pragma once

#include "edid/EdidSlotDatabaseModel.h"
#include "routing/TableModelInstance.h"

// The table `displayids`: the DisplayID block (128 bytes, or NULL) of the same rows.
class DisplayIdDatabaseModel : public EdidSlotDatabaseModel
{
public:
    // Created on first use; the database bootstrap deletes it at shutdown.
    static DisplayIdDatabaseModel* getInstance();
    ~DisplayIdDatabaseModel() override;

    int getDisplayId(unsigned slot, unsigned char* buffer, unsigned length)
    {
        return getSlot(slot, buffer, length);
    }
    int setDisplayId(unsigned slot, const unsigned char* data, unsigned length)
    {
        return setSlot(slot, data, length);
    }
    int clearDisplayId(unsigned slot) { return clearSlot(slot); }

protected:
    friend class TableModelInstance<DisplayIdDatabaseModel>;
    DisplayIdDatabaseModel();
};
