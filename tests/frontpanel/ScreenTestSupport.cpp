/*
 * Compares pictures of screens with stored references, and gives the screen tests a window, key
 * presses and a record of what reached the fake daemon. Keys are posted and then delivered by
 * running the event loop, and opening or closing a screen also waits for its slide. Requests move
 * from the daemon into history_ as a test takes them; answer() searches both places, so a GET can
 * still be answered after it was checked. Two helpers send a GET of their own as a marker, which
 * shows that earlier traffic is complete.
 */
#include "ScreenTestSupport.h"

#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/screens/Screen.h"
#include "frontpanel/screens/ScreenData.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PanelLook.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QMap>
#include <QPropertyAnimation>
#include <QRegExp>
#include <QTest>

namespace {

QString referencePath(const QString& name)
{
    // The macro must expand to a string literal, since it is joined with "/" at compile time.
    return QStringLiteral(ZARN_SCREENSHOT_REFERENCES "/") + name + QStringLiteral(".png");
}

QString outputPath(const QString& name, const char* kind)
{
    // Creates the folder on each call, which does no harm if it exists. The name "slider-editor"
    // with the kind "actual" gives slider-editor-actual.png.
    QDir().mkpath(QStringLiteral(ZARN_SCREENSHOT_OUTPUT));
    return QStringLiteral(ZARN_SCREENSHOT_OUTPUT "/") + name + QLatin1Char('-') +
           QString::fromLatin1(kind) + QStringLiteral(".png");
}

// Red where the pictures differ, the reference dimmed elsewhere.
QImage difference(const QImage& actual, const QImage& reference, int* count)
{
    // Both pictures must have the same size, because one pair of coordinates reads both; the
    // caller checks this first.
    QImage result(actual.size(), QImage::Format_RGB32);
    *count = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb r = reference.pixel(x, y);
            if (a != r) {
                ++*count;
                result.setPixel(x, y, qRgb(255, 0, 0));
            } else {
                // A third of the grey value keeps the background dark, white 255 becoming 85, so
                // the red pixels stand out.
                result.setPixel(x, y, qRgb(qGray(r) / 3, qGray(r) / 3, qGray(r) / 3));
            }
        }
    }
    return result;
}

}  // namespace

::testing::AssertionResult matchesReference(const QImage& picture, const QString& name)
{
    // The new picture and the reference are brought to the same pixel format, so that only colours
    // can differ.
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
    const QString path = referencePath(name);
    if (qEnvironmentVariable("ZARN_UPDATE_SCREENSHOTS") == QLatin1String("1")) {
        QDir().mkpath(QStringLiteral(ZARN_SCREENSHOT_REFERENCES));
        // A file that does not exist loads as a null image, which leads to the first write of a
        // new reference.
        const QImage old(path);
        // An unchanged picture keeps its file as it is.
        if (old.isNull() || old.convertToFormat(QImage::Format_RGB32) != actual) {
            if (!actual.save(path, "PNG")) {
                return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
            }
        }
        return ::testing::AssertionSuccess();
    }
    // A null image stays null through the conversion, so a missing and an unreadable file both end
    // in the branch below.
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull()) {
        actual.save(outputPath(name, "actual"), "PNG");
        return ::testing::AssertionFailure()
               << "no reference " << path.toStdString()
               << " (ZARN_UPDATE_SCREENSHOTS=1 tools/test -R frontpanel makes it; look at it)";
    }
    int count = 0;
    // Pictures of different sizes are not compared: count stays 0, no difference picture is
    // written, and the sizes in the message give the reason.
    if (reference.size() == actual.size()) {
        const QImage diff = difference(actual, reference, &count);
        if (count == 0) {
            return ::testing::AssertionSuccess();
        }
        diff.save(outputPath(name, "difference"), "PNG");
    }
    actual.save(outputPath(name, "actual"), "PNG");
    return ::testing::AssertionFailure()
           << name.toStdString() << " differs from " << path.toStdString() << " in " << count
           << " pixels (size " << actual.width() << "x" << actual.height() << " against "
           << reference.width() << "x" << reference.height() << "); see "
           << outputPath(name, "actual").toStdString();
}

QImage screenshot(QWidget* widget)
{
    // Layout requests go first, for all receivers, and processEvents() then handles what they set
    // off, so the picture shows the final positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

void ScreenTest::SetUp()
{
    Bx3Test::SetUp();
    // The manager is a singleton and outlives a test, so it is emptied before this test's first
    // screen.
    NavigationManager::instance()->reset();
    display_ = std::make_unique<MyWidget>(nullptr, Qt::FramelessWindowHint);
    display_->setGeometry(0, 0, kLcdWidth, kLcdHeight);
    display_->show();
    QApplication::setActiveWindow(display_.get());
    // QApplication::focusWidget() returns a widget only while its window is active, so keys would
    // have no target before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(display_.get(), kTestWaitMs));
    connect();
}

void ScreenTest::TearDown()
{
    // First: the screens that go with the window reveal nothing.
    NavigationManager::instance()->reset();
    display_.reset();
    Bx3Test::TearDown();
}

void ScreenTest::press(int key)
{
    // Both events are posted before either is handled, so a press that moves the focus does so
    // only after the release was posted.
    postKeyToFocus(QEvent::KeyPress, key);
    postKeyToFocus(QEvent::KeyRelease, key);
    QCoreApplication::processEvents();
}

void ScreenTest::waitForSlide(Screen* screen)
{
    // A screen that has never slid counts as stopped, so this returns at once. A timeout ends only
    // this helper; the test itself goes on.
    ASSERT_TRUE(processEventsUntil(
        [screen] { return screen->slideAnimation()->state() == QAbstractAnimation::Stopped; }));
}

void ScreenTest::open(Screen* screen)
{
    screen->showMe();
    waitForSlide(screen);
}

void ScreenTest::close(Screen* screen)
{
    screen->hideMe();
    waitForSlide(screen);
}

Screen* ScreenTest::top() const
{
    return NavigationManager::instance()->topScreen();
}

ScreenData* ScreenTest::openRootMenu(const QString& title)
{
    auto* menu = new ScreenData(display_.get());
    menu->setTitle(title);
    menu->addRow(QStringLiteral("Entry"), nullptr);
    menu->setNotClosable();
    open(menu);
    takeRequests();
    return menu;
}

QStringList ScreenTest::topTexts() const
{
    return drawnTexts(NavigationManager::instance()->topScreen());
}

QStringList ScreenTest::requestsSent(int count)
{
    // A timeout is recorded but does not stop the call. More requests than the count asked for are
    // returned too, not cut off.
    EXPECT_TRUE(daemon_.waitForLines(count)) << daemon_.requests().join(" | ").toStdString();
    QStringList requests;
    const QStringList taken = takeRequests();
    // The history keeps the real signatures, which answer() needs to reply to a request.
    history_ += taken;
    for (QString line : taken) {
        // "0012#GET /X" becomes "NNNN#GET /X", while a line without a signature, such as an OPEN,
        // stays as it is. The loop variable is a copy, so the history is untouched.
        requests.append(line.replace(QRegExp(QStringLiteral("^\\d{4}#")), QStringLiteral("NNNN#")));
    }
    return requests;
}

void ScreenTest::answer(const QString& path, const QString& value)
{
    const QStringList requests = history_ + daemon_.requests();
    // Searching from the end finds the latest GET. The path must end the line and follow "GET "
    // directly, so a longer path that merely contains it does not match.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        const QString& request = *it;
        if (request.endsWith(QStringLiteral("GET ") + path)) {
            daemon_.answer(request, {QStringLiteral("pr ") + path + QLatin1Char('=') + value});
            return;
        }
    }
    ADD_FAILURE() << "no GET of " << path.toStdString();
}

void ScreenTest::pressKeys(const QString& keys)
{
    static const QMap<QString, int> named = {{QStringLiteral("Return"), Qt::Key_Return},
                                             {QStringLiteral("Enter"), Qt::Key_Enter},
                                             {QStringLiteral("Escape"), Qt::Key_Escape}};
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (named.contains(key)) {
            press(named.value(key));
        } else {
            ASSERT_EQ(key.size(), 1) << key.toStdString();
            ASSERT_TRUE(key.at(0) >= QLatin1Char('A') && key.at(0) <= QLatin1Char('Z'));
            // Qt numbers the letter keys in a row: "D" is three after "A" and gives Qt::Key_D.
            // Small letters fail the check above.
            press(Qt::Key_A + (key.at(0).unicode() - 'A'));
        }
    }
}

QStringList ScreenTest::requestsBeforeWitness()
{
    const QString witnessed = QStringLiteral("NNNN#GET /SYS.Witness");
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    // Only looks at the daemon's requests without taking them, so the marker and what came before
    // it are still there for the next step.
    EXPECT_TRUE(processEventsUntil(
        [&] { return !daemon_.requests().filter(QStringLiteral("#GET /SYS.Witness")).isEmpty(); }));
    QStringList sent = requestsSent(1);
    // Removes every copy of the marker, also one that settle() left behind, so the caller sees
    // only the requests of the code under test.
    sent.removeAll(witnessed);
    return sent;
}

void ScreenTest::settle()
{
    RecordingSink witness;
    witness.get(QStringLiteral("/SYS.Witness"));
    // Waits for the answer, not just for the request to arrive. The marker stays in the daemon's
    // list until somebody takes it.
    ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
}
