#include "frontpanel/widgets/NavigationManager.h"

#include "frontpanel/screens/Screen.h"

#include <QWidget>

#include <algorithm>

NavigationManager* NavigationManager::instance()
{
    static NavigationManager manager;
    return &manager;
}

void NavigationManager::pushFocus(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    widget->setFocus(Qt::OtherFocusReason);
    focus_.append(widget);
    connect(widget, &QObject::destroyed, this, &NavigationManager::forget, Qt::UniqueConnection);
}

void NavigationManager::popFocus(QWidget* widget)
{
    if (focus_.isEmpty() || focus_.last() != widget) {
        return;
    }
    focus_.removeLast();
    if (!focus_.isEmpty()) {
        focus_.last()->setFocus(Qt::OtherFocusReason);
    }
}

void NavigationManager::pushScreen(Screen* screen)
{
    if (!screens_.isEmpty() && screens_.last() == screen) {
        return;
    }
    Screen* previousTop = topScreen();
    screens_.append(screen);
    connect(screen, &QObject::destroyed, this, &NavigationManager::forget, Qt::UniqueConnection);
    screen->slideIn(previousTop);
}

void NavigationManager::popScreen(QWidget* screen)
{
    // The last screen is never popped: there would be nothing to reveal.
    if (screens_.size() < 2 || screens_.last() != screen) {
        return;
    }
    Screen* leaving = screens_.takeLast();
    leaving->slideOut(screens_.last());
    leaving->leftStack();
}

void NavigationManager::removeScreen(Screen* screen)
{
    if (topScreen() == screen) {
        popScreen(screen);
        return;
    }
    const int index = screens_.lastIndexOf(screen);
    // The bottom screen stays, as with a pop.
    if (index <= 0) {
        return;
    }
    screens_.removeAt(index);
    // A covered screen is inactive already; its focus entries go with it.
    dropFocusOf(screen);
    screen->hide();
    screen->setGeometry(Screen::hiddenRect());
    screen->leftStack();
}

void NavigationManager::dropFocusOf(const Screen* screen)
{
    focus_.erase(std::remove_if(focus_.begin(), focus_.end(),
                                [screen](const QWidget* widget) {
                                    return widget == screen || screen->isAncestorOf(widget);
                                }),
                 focus_.end());
}

void NavigationManager::focusTopIfChanged(const QWidget* formerTop)
{
    if (!focus_.isEmpty() && focus_.last() != formerTop) {
        focus_.last()->setFocus(Qt::OtherFocusReason);
    }
}

void NavigationManager::screenDestroyed(Screen* screen)
{
    const bool wasTop = topScreen() == screen;
    const QWidget* formerFocus = focus_.isEmpty() ? nullptr : focus_.last();
    screens_.removeAll(screen);
    dropFocusOf(screen);
    if (!wasTop || screens_.isEmpty()) {
        focusTopIfChanged(formerFocus);
        return;
    }
    // What a pop does, without the slide of a screen that is gone: the one
    // below shows (it was hidden once the destroyed one had slid in), takes
    // the keys and renews its subscriptions.
    Screen* revealed = screens_.last();
    revealed->show();
    focusTopIfChanged(formerFocus);
    revealed->setActive(true);
}

void NavigationManager::forget(QObject* object)
{
    // Only compared: the object is being destroyed. A screen has left in
    // its destructor already; this is any other widget that had the keys.
    screens_.erase(std::remove_if(screens_.begin(), screens_.end(),
                                  [object](const Screen* screen) { return screen == object; }),
                   screens_.end());
    const QWidget* formerFocus = focus_.isEmpty() ? nullptr : focus_.last();
    focus_.erase(std::remove_if(focus_.begin(), focus_.end(),
                                [object](const QWidget* widget) { return widget == object; }),
                 focus_.end());
    focusTopIfChanged(formerFocus);
}

void NavigationManager::reset()
{
    screens_.clear();
    focus_.clear();
}

void NavigationManager::connectionStateChanged(bool connected)
{
    if (connected && !screens_.isEmpty()) {
        screens_.last()->reactivate();
    }
}
