/*
 * Supplies the SQL for storing EDID images by slot and manages the single model object. The slot
 * is the primary key and writes replace on conflict, so a slot has at most one row and saving
 * again overwrites it.
 */
#include "edid/EdidDatabaseModel.h"

namespace {

// The blanks are part of the stored schema text.
const EdidSlotDatabaseModel::Texts kTexts = {
    "CREATE TABLE IF NOT EXISTS `edids` (   `slot` INTEGER,   `data`,   PRIMARY KEY (`slot`) "
    "ON CONFLICT REPLACE);",
    "SELECT `data` FROM `edids` WHERE `slot`=?;",
    "INSERT OR REPLACE INTO `edids` (`slot`, `data`) VALUES (?, ?);",
    "DELETE FROM `edids` WHERE `slot`=?;",
};

}  // namespace

EdidDatabaseModel* EdidDatabaseModel::getInstance()
{
    return TableModelInstance<EdidDatabaseModel>::get();
}

EdidDatabaseModel::EdidDatabaseModel() : EdidSlotDatabaseModel(kTexts) {}

EdidDatabaseModel::~EdidDatabaseModel()
{
    // Deregisters this object from the instance holder as it is destroyed.
    TableModelInstance<EdidDatabaseModel>::forget(this);
}
