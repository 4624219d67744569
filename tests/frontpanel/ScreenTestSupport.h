#pragma once

#include "PanelTestSupport.h"
#include "frontpanel/widgets/MyWidget.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class Screen;
class ScreenData;

// The picture matches tests/frontpanel/reference/<name>.png pixel for
// pixel. ZARN_UPDATE_SCREENSHOTS=1 writes the reference instead (a person
// looks at each new or changed one); a mismatch writes <name>-actual.png
// and <name>-difference.png beside ctest's log.
::testing::AssertionResult matchesReference(const QImage& picture, const QString& name);

// The widget's picture once the layouts have taken its last changes in, as
// the LCD shows it at its next repaint.
QImage screenshot(QWidget* widget);

// Screens on a 320x240 window that stands for the LCD, as the program's
// top-level window does, against a connected fake daemon. The window is
// active, so keys posted to the focus widget reach the top screen.
class ScreenTest : public Bx3Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Posts the key to the focus widget, as the encoder and the panels do,
    // and lets it arrive.
    void press(int key);
    // Opens the screen and waits until its slide has ended.
    void open(Screen* screen);
    void close(Screen* screen);
    // Until no slide of the screen runs.
    void waitForSlide(Screen* screen);
    // The texts drawn on the top screen.
    QStringList topTexts() const;
    Screen* top() const;
    // A menu of one entry that cannot be closed, opened as the bottom
    // screen; the requests so far are dropped.
    ScreenData* openRootMenu(const QString& title);
    // The requests since the last call, once there are at least `count`,
    // each signature replaced by "NNNN#".
    QStringList requestsSent(int count);
    // Answers the latest GET of the path, as the daemon answers it.
    void answer(const QString& path, const QString& value);
    // Presses the keys named in the text, separated by blanks: a letter
    // ("D") or "Return", "Enter" or "Escape".
    void pressKeys(const QString& keys);
    // The requests sent since the last call of requestsSent, known to be
    // complete: a request made now arrives after all of them.
    QStringList requestsBeforeWitness();
    // Until the daemon has answered a request made now: every line it sent
    // before has been handled.
    void settle();

    // Every request taken by requestsSent, signatures and all.
    QStringList history_;

    std::unique_ptr<MyWidget> display_;
};
