#pragma once

#include "frontpanel/widgets/InterfaceItem.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <functional>

// A label that carries the hover mark: a menu entry or a button, or (when
// selectable and taking focus) a wheel that takes the keys while it is
// being edited. Its screen styles it; the item only sets `state`.
class ItemLabel : public StyledLabel, public InterfaceItem
{
    Q_OBJECT
    Q_INTERFACES(InterfaceItem)

public:
    ItemLabel(QWidget* parent, bool selectable, bool takesFocus);

    void normal() override;
    void hover() override;
    void select() override;
    // Gives the focus back (when it took it) and tells the screen.
    void deselect(bool chosen);

protected:
    // The keys of a wheel that holds the focus: turns step it, Return keeps
    // the shown text as the saved one, Escape shows the saved one again,
    // Alt ends the program. Every key is consumed.
    void wheelKeyPress(int key, QString& savedText, const std::function<void(int)>& step);

signals:
    void signalNormaled();
    void signalHovered();
    void signalSelected();
    void signalDeselected();
    void signalChosen();

private:
    bool selectable_;
    bool takesFocus_;
};
