#include "edid/DisplayIdDataBlockBase.h"

// The revision byte is left as it is: a cleared buffer holds 0 there.
void DisplayIdDataBlockBase::initialize(unsigned char tag)
{
    data_[0] = tag;
    data_[2] = 0;
}
