#pragma once

#include "routing/PhysicalCrosspointOperation.h"

#include <list>

class PhysicalPort;

// The operations one switching command collects for its layer's physical
// crosspoint, in the order the command queued them, until they are sorted,
// stripped of adjacent duplicates and handed over.
class OperationQueue
{
public:
    using OperationList = std::list<PhysicalCrosspointOperation>;

    // Bins of the merge sort: runs of up to 2^64 operations.
    static constexpr unsigned kSortBins = 64;

    void add(PcpOperation kind, PhysicalPort* first, PhysicalPort* second = nullptr,
             bool value = true);
    void add(const PhysicalCrosspointOperation& operation) { operations_.push_back(operation); }
    bool empty() const { return operations_.empty(); }
    void clear() { operations_.clear(); }
    OperationList& getOperations() { return operations_; }

    // The relation of PhysicalCrosspointOperation::operator< is no ordering,
    // so which sort runs decides the outcome: this one is a bottom-up merge
    // over kSortBins bins of runs, each new operation merged upward through
    // the filled bins, the bins merged from the lowest at the end. In every
    // merge an operation of the later run goes first only when it compares
    // less than the current one of the earlier run. Disconnect kinds thus come
    // before the others, each group keeping its queued order.
    static void sort(OperationList& operations);
    void sort() { sort(operations_); }
    // Drops every operation equal to the one before it.
    void dropAdjacentDuplicates() { operations_.unique(); }

private:
    // `earlier` holds operations that stood before all of `later`; the result
    // is left in `earlier`.
    static void merge(OperationList& earlier, OperationList& later);

    OperationList operations_;
};
