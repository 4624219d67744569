/*
 * Checks a byte range against getSize in 64 bits: with size 16, offset 16 and length 0 pass,
 * offset 10 and length 7 fail.
 */
#include "runtime/hw/RandomAccessStorageInterface.h"

bool RandomAccessStorageInterface::isValidRange(uint32_t offset, uint32_t length)
{
    const uint64_t size = getSize();
    return offset <= size && uint64_t(offset) + length <= size;
}
