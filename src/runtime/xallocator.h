#pragma once

// malloc-like front end over one Allocator per block size. Requests are
// rounded up to a size class; every block starts with a 4-byte header naming
// its allocator. Not thread-safe: one caller at a time.
#include <stddef.h>

#ifdef __cplusplus
class Allocator;
extern "C" {
#endif

void xalloc_init(void);
void xalloc_destroy(void);
void* xmalloc(size_t size);
void xfree(void* ptr);
void* xrealloc(void* ptr, size_t size);
// One line per allocator on standard output: name, block size, block count
// and blocks in use.
void xalloc_stats(void);

#ifdef __cplusplus
}

// The allocator serving requests of `size` bytes, created on first need;
// null for a request too large for any size class.
Allocator* xallocator_get_allocator(size_t size);

// The smallest power of two not below k.
template <class T>
T nexthigher(T k)
{
    if (k == 0) {
        return 1;
    }
    k--;
    for (unsigned int shift = 1; shift < sizeof(T) * 8; shift <<= 1) {
        k |= static_cast<T>(k >> shift);
    }
    return k + 1;
}

// Every translation unit that includes this header holds one of these, so the
// front end is set up before, and torn down after, any static object of such
// a unit uses it.
class XallocInitDestroy
{
public:
    XallocInitDestroy();
    ~XallocInitDestroy();

private:
    static int refCount;
};
static XallocInitDestroy xallocInitDestroy;
#endif
