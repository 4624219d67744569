/*
 * Translates a Qt key code into an action for the focused item, without keeping state. Each turn
 * answers to a letter and to a navigation key alike.
 */
#include "frontpanel/widgets/FocusedItemKeys.h"

#include <Qt>

FocusedItemKey focusedItemKey(int key)
{
    switch (key) {
        case Qt::Key_D:
        case Qt::Key_Up:
            return FocusedItemKey::Up;
        case Qt::Key_A:
        case Qt::Key_Down:
            return FocusedItemKey::Down;
        case Qt::Key_E:
        case Qt::Key_PageUp:
            return FocusedItemKey::FastUp;
        case Qt::Key_Q:
        case Qt::Key_PageDown:
            return FocusedItemKey::FastDown;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return FocusedItemKey::Commit;
        case Qt::Key_Escape:
            return FocusedItemKey::Cancel;
        case Qt::Key_Alt:
            return FocusedItemKey::EndProgram;
        // Other keys, Left and Right among them, yield None, so the caller can tell them from a
        // command.
        default:
            return FocusedItemKey::None;
    }
}
