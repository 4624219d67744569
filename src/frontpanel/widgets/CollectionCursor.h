#pragma once

#include <QList>

class Collection;

// The hover mark of a screen: an ordered list of collections and the
// current one. It moves only onto shown collections; the position equal to
// the number of collections (the end) means none is current.
class CollectionCursor
{
public:
    explicit CollectionCursor(bool wrap = false) : wrap_(wrap) {}

    void append(Collection* collection);
    void insertBefore(Collection* before, Collection* collection);
    void next();
    void previous();
    void selectCurrent();
    void reset();
    void showCollection(Collection* collection, bool hidden);
    void hideCollection(Collection* collection);
    void remove(Collection* collection);

    // The current collection, or null at the end.
    Collection* current() const;
    const QList<Collection*>& collections() const { return collections_; }

private:
    bool atEnd() const { return position_ >= collections_.size(); }
    int firstShown(int from, int to, int direction) const;

    QList<Collection*> collections_;
    int position_ = 0;
    bool wrap_;
};
