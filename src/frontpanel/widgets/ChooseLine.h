#pragma once

#include <QObject>

class Collection;
class ItemLabel;

// One row of the option chooser: its text, its icon and their collection.
class ChooseLine : public QObject
{
    Q_OBJECT

public:
    explicit ChooseLine(QObject* parent = nullptr);

    ItemLabel* text = nullptr;
    ItemLabel* icon = nullptr;
    Collection* collection = nullptr;
};
