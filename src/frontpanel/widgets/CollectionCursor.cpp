#include "frontpanel/widgets/CollectionCursor.h"

#include "frontpanel/widgets/Collection.h"

Collection* CollectionCursor::current() const
{
    return atEnd() ? nullptr : collections_.at(position_);
}

int CollectionCursor::firstShown(int from, int to, int direction) const
{
    for (int i = from; i != to; i += direction) {
        if (!collections_.at(i)->isHidden()) {
            return i;
        }
    }
    return -1;
}

void CollectionCursor::reset()
{
    if (!atEnd()) {
        current()->normal();
    }
    const int first = firstShown(0, collections_.size(), 1);
    position_ = first < 0 ? collections_.size() : first;
    if (!atEnd()) {
        current()->hover();
    }
}

void CollectionCursor::next()
{
    if (atEnd()) {
        return;
    }
    current()->normal();
    int found = firstShown(position_ + 1, collections_.size(), 1);
    if (found < 0 && wrap_) {
        found = firstShown(0, position_, 1);
    }
    if (found >= 0) {
        position_ = found;
    }
    current()->hover();
}

void CollectionCursor::previous()
{
    if (atEnd()) {
        return;
    }
    current()->normal();
    int found = firstShown(position_ - 1, -1, -1);
    if (found < 0 && wrap_) {
        found = firstShown(collections_.size() - 1, position_, -1);
    }
    if (found >= 0) {
        position_ = found;
    }
    current()->hover();
}

void CollectionCursor::selectCurrent()
{
    if (!atEnd()) {
        current()->select();
    }
}

void CollectionCursor::append(Collection* collection)
{
    insertBefore(nullptr, collection);
}

void CollectionCursor::insertBefore(Collection* before, Collection* collection)
{
    Collection* marked = current();
    const int index = before == nullptr ? -1 : collections_.indexOf(before);
    if (index < 0) {
        collections_.append(collection);
    } else {
        collections_.insert(index, collection);
    }
    // The mark starts over at the first shown collection. When that is the
    // one marked already, it is left as it is: a listing of hundreds of
    // rows would otherwise restyle the first row twice for each.
    const int first = firstShown(0, collections_.size(), 1);
    if (marked != nullptr && first >= 0 && collections_.at(first) == marked) {
        position_ = first;
        return;
    }
    if (marked != nullptr) {
        marked->normal();
    }
    position_ = first < 0 ? collections_.size() : first;
    if (!atEnd()) {
        current()->hover();
    }
}

void CollectionCursor::showCollection(Collection* collection, bool hidden)
{
    if (!collections_.contains(collection)) {
        return;
    }
    collection->show(hidden);
    if (atEnd()) {
        reset();
    }
}

void CollectionCursor::hideCollection(Collection* collection)
{
    if (collections_.isEmpty() || !collections_.contains(collection)) {
        return;
    }
    if (current() == collection) {
        next();
        if (current() == collection) {
            previous();
        }
    }
    collection->hide();
    if (current() == collection) {
        reset();
    }
}

void CollectionCursor::remove(Collection* collection)
{
    bool stranded = false;
    if (current() == collection) {
        previous();
        // Nothing shown before it: the mark would vanish with it.
        stranded = current() == collection;
    }
    collections_.removeAll(collection);
    // The index stays: a removal before or at the mark shifts what it
    // designates, without a call to normal() or hover().
    position_ = qMin(position_, collections_.size());
    // Except for the marked one itself when none came before it: the mark
    // goes to the collection that followed, so Return never selects a row
    // the operator does not see marked.
    if (stranded) {
        if (!atEnd() && !current()->isHidden()) {
            current()->hover();
        } else {
            reset();
        }
    }
}
