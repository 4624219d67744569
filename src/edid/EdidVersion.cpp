/*
 * Stores version and revision together, or refuses the pair and changes neither byte.
 */
#include "edid/EdidVersion.h"

bool EdidVersion::setVersionAndRevision(unsigned char version, unsigned char revision)
{
    if (version != kVersion || revision > kLastRevision) {
        return false;
    }
    data_[0] = version;
    data_[1] = revision;
    return true;
}
