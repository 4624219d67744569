#include "ScreenTestSupport.h"

#include "frontpanel/panel/FocusedKeyPoster.h"
#include "frontpanel/screens/Screen.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/PanelLook.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPropertyAnimation>
#include <QTest>

namespace {

QString referencePath(const QString& name)
{
    return QStringLiteral(ZARN_SCREENSHOT_REFERENCES "/") + name + QStringLiteral(".png");
}

QString outputPath(const QString& name, const char* kind)
{
    QDir().mkpath(QStringLiteral(ZARN_SCREENSHOT_OUTPUT));
    return QStringLiteral(ZARN_SCREENSHOT_OUTPUT "/") + name + QLatin1Char('-') +
           QString::fromLatin1(kind) + QStringLiteral(".png");
}

// Red where the pictures differ, the reference dimmed elsewhere.
QImage difference(const QImage& actual, const QImage& reference, int* count)
{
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
                result.setPixel(x, y, qRgb(qGray(r) / 3, qGray(r) / 3, qGray(r) / 3));
            }
        }
    }
    return result;
}

}  // namespace

::testing::AssertionResult matchesReference(const QImage& picture, const QString& name)
{
    const QImage actual = picture.convertToFormat(QImage::Format_RGB32);
    const QString path = referencePath(name);
    if (qEnvironmentVariable("ZARN_UPDATE_SCREENSHOTS") == QLatin1String("1")) {
        QDir().mkpath(QStringLiteral(ZARN_SCREENSHOT_REFERENCES));
        const QImage old(path);
        // An unchanged picture keeps its file as it is.
        if (old.isNull() || old.convertToFormat(QImage::Format_RGB32) != actual) {
            if (!actual.save(path, "PNG")) {
                return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
            }
        }
        return ::testing::AssertionSuccess();
    }
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (reference.isNull()) {
        actual.save(outputPath(name, "actual"), "PNG");
        return ::testing::AssertionFailure()
               << "no reference " << path.toStdString()
               << " (ZARN_UPDATE_SCREENSHOTS=1 tools/test -R frontpanel makes it; look at it)";
    }
    int count = 0;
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

void ScreenTest::SetUp()
{
    Bx3Test::SetUp();
    NavigationManager::instance()->reset();
    display = std::make_unique<MyWidget>(nullptr, Qt::FramelessWindowHint);
    display->setGeometry(0, 0, kLcdWidth, kLcdHeight);
    display->show();
    QApplication::setActiveWindow(display.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(display.get()));
    connect();
}

void ScreenTest::TearDown()
{
    display.reset();
    NavigationManager::instance()->reset();
    Bx3Test::TearDown();
}

void ScreenTest::press(int key)
{
    postKeyToFocus(QEvent::KeyPress, key);
    postKeyToFocus(QEvent::KeyRelease, key);
    QCoreApplication::processEvents();
}

void ScreenTest::waitForSlide(Screen* screen)
{
    ASSERT_TRUE(waitUntil(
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

QStringList ScreenTest::topTexts() const
{
    return drawnTexts(NavigationManager::instance()->topScreen());
}
