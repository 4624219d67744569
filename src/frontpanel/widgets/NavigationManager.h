#pragma once

#include <QList>
#include <QObject>

class QWidget;
class Screen;

// Owner of what the LCD shows and of where the keys go: the stack of open
// screens (the last is on the LCD) and the stack of widgets that took the
// keyboard focus (the last has it). Items that edit with the keys push and
// pop their own focus; screens push and pop theirs as they slide, so the
// focus stack follows the screen stack. It owns neither.
class NavigationManager : public QObject
{
    Q_OBJECT

public:
    static NavigationManager* instance();

    void pushFocus(QWidget* widget);
    void popFocus(QWidget* widget);

    void pushScreen(Screen* screen);
    void popScreen(QWidget* screen);
    // Takes the screen off the stack wherever it lies: popped when it is
    // the top one, otherwise removed quietly from under the screens that
    // cover it (an overlay whose cause has passed must not stay behind).
    void removeScreen(Screen* screen);

    // The screen on the LCD, or null.
    Screen* topScreen() const { return screens_.isEmpty() ? nullptr : screens_.last(); }
    QList<Screen*> screens() const { return screens_; }
    QList<QWidget*> focusStack() const { return focus_; }
    // Forgets both stacks (tests start afresh; the screens stay as they are).
    void reset();
    // Called by a screen's destructor, while the screen and its children
    // are still whole: it leaves both stacks, and when it was on top the
    // screen below becomes the top one as after a pop, active and with the
    // keys, so the operator is never left with a dark LCD and dead keys.
    void screenDestroyed(Screen* screen);

public slots:
    // A returning connection makes the top screen renew its subscriptions.
    void connectionStateChanged(bool connected);

private slots:
    // A screen or widget that is destroyed leaves the stacks; when it had
    // the keys, the widget below gets them.
    void forget(QObject* object);

private:
    NavigationManager() = default;
    // The focus entries of the screen and of its children.
    void dropFocusOf(const Screen* screen);
    // Gives the keys to the top of the focus stack, when that changed.
    void focusTopIfChanged(const QWidget* formerTop);

    QList<Screen*> screens_;
    QList<QWidget*> focus_;
};
