#pragma once

#include <QEvent>

// Queues a key event (no modifiers, no text, count 1) for the widget that
// has the keyboard focus now; without one the key is dropped.
void postKeyToFocus(QEvent::Type type, int key);
