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

public slots:
    // A returning connection makes the top screen renew its subscriptions.
    void connectionStateChanged(bool connected);

private slots:
    // A screen or widget that is destroyed leaves the stacks.
    void forget(QObject* object);

private:
    NavigationManager() = default;

    QList<Screen*> screens_;
    QList<QWidget*> focus_;
};
