/*
 * Queues switching operations and sorts them with a merge sort that moves list nodes between lists
 * instead of copying operations.
 */
#include "routing/OperationQueue.h"

void OperationQueue::add(PcpOperation kind, PhysicalPort* first, PhysicalPort* second, bool value)
{
    operations_.emplace_back(kind, first, second, value);
}

void OperationQueue::merge(OperationList& earlier, OperationList& later)
{
    auto position = earlier.begin();
    while (position != earlier.end() && !later.empty()) {
        if (later.front() < *position) {
            earlier.splice(position, later, later.begin());
        } else {
            ++position;
        }
    }
    earlier.splice(earlier.end(), later);
}

void OperationQueue::sort(OperationList& operations)
{
    if (operations.size() < 2) {
        return;
    }
    // A bin is either empty or holds one run; bin n holds older operations
    // than every bin below it.
    OperationList bins[kSortBins];
    unsigned filled = 0;
    OperationList carry;
    while (!operations.empty()) {
        carry.splice(carry.begin(), operations, operations.begin());
        unsigned bin = 0;
        // Works like adding one to a binary number: after four operations bin 2 holds all four,
        // the fifth goes to bin 0, the sixth merges with it and moves to bin 1.
        for (; bin < filled && !bins[bin].empty(); ++bin) {
            merge(bins[bin], carry);
            carry.swap(bins[bin]);
        }
        carry.swap(bins[bin]);
        if (bin == filled) {
            ++filled;
        }
    }
    // The higher bin is passed as the earlier run, since its operations were queued first.
    for (unsigned bin = 1; bin < filled; ++bin) {
        merge(bins[bin], bins[bin - 1]);
    }
    operations.swap(bins[filled - 1]);
}
