/*
 * Writes key events down as text and gets the focus by showing and activating its top window, then
 * waiting until Qt reports the focus here.
 */
#include "KeyRecorder.h"

#include "PanelTestSupport.h"

#include <QApplication>

KeyRecorder::KeyRecorder(QWidget* parent, bool handles) : QWidget(parent), handles_(handles)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool KeyRecorder::takeFocus()
{
    QWidget* top = window();
    top->show();
    QApplication::setActiveWindow(top);
    setFocus();
    return processEventsUntil([this] { return QApplication::focusWidget() == this; });
}

void KeyRecorder::record(const QString& kind, QKeyEvent* event)
{
    keys << kind + QLatin1Char(' ') + QString::number(event->key());
    // Runs after the key is noted, so the step already finds it in keys.
    if (onKey) {
        onKey();
    }
    // Qt passes an ignored key event on to the parent widget; an accepted one stops here.
    if (handles_) {
        event->accept();
    } else {
        event->ignore();
    }
}
