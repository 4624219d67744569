/*
 * Queues a newly allocated key event; Qt's event queue owns it from then on and deletes it after
 * delivery.
 */
#include "frontpanel/panel/FocusedKeyPoster.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

void postKeyToFocus(QEvent::Type type, int key)
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return;
    }
    QCoreApplication::postEvent(focus,
                                new QKeyEvent(type, key, Qt::NoModifier, QString(), false, 1));
}
