/*
 * Supplies the SQL texts of the DisplayID table to the shared slot model and ties the instance to
 * TableModelInstance: getInstance obtains it there, and the destructor tells that holder to forget
 * it.
 */
#include "edid/DisplayIdDatabaseModel.h"

namespace {

// The blanks are part of the stored schema text.
const EdidSlotDatabaseModel::Texts kDisplayIdTexts = {
    "CREATE TABLE IF NOT EXISTS `displayids` (   `slot` INTEGER,   `data`,   PRIMARY KEY (`slot`) "
    "ON CONFLICT REPLACE);",
    "SELECT `data` FROM `displayids` WHERE `slot`=?;",
    "INSERT OR REPLACE INTO `displayids` (`slot`, `data`) VALUES (?, ?);",
    "DELETE FROM `displayids` WHERE `slot`=?;",
};

}  // namespace

DisplayIdDatabaseModel* DisplayIdDatabaseModel::getInstance()
{
    return TableModelInstance<DisplayIdDatabaseModel>::get();
}

DisplayIdDatabaseModel::DisplayIdDatabaseModel() : EdidSlotDatabaseModel(kDisplayIdTexts) {}

DisplayIdDatabaseModel::~DisplayIdDatabaseModel()
{
    TableModelInstance<DisplayIdDatabaseModel>::forget(this);
}
