/*
 * Checks the copy of the display that LcdMirror keeps on disk, as a picture and a text file, and
 * the function that lists a window's label texts. The mirror works behind the event loop, so the
 * first test polls the files until they match the window, then uses the mirror's counters to tell
 * a capture from a write. The second test lays out labels by hand and checks which are listed and
 * in what order.
 */
#include "ScreenTestSupport.h"
#include "frontpanel/screens/ScreenWarning.h"
#include "frontpanel/widgets/DrawnTexts.h"
#include "frontpanel/widgets/LcdMirror.h"
#include "runtime/SystemRoot.h"

#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty text, so the polling loops can start before the
// first write.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LcdMirrorTest : public ScreenTest
{
protected:
    QString folder_ = QString::fromStdString(bxr::SystemRoot::get()) + QStringLiteral("/sim");
};

}  // namespace

TEST_F(LcdMirrorTest, EveryChangeOfTheWindowReachesThePictureAndTheTexts)
{
    LcdMirror mirror(folder_);
    EXPECT_EQ(mirror.picturePath(), folder_ + QStringLiteral("/lcd.png"));
    ScreenWarning warning(display_.get(), false, true);
    warning.setTitle(QStringLiteral("Warning"));
    warning.setText(QStringLiteral("Front panel is locked."));
    open(&warning);
    const QString texts = QStringLiteral("WARNING\nFront panel is locked.\nBack\n");
    // The mirror follows the window's last repaint, whenever that comes.
    const QImage shown = screenshot(display_.get()).convertToFormat(QImage::Format_RGB32);
    // Picture and texts are tested in one condition because they are separate files and may be
    // caught between two writes. QImage's comparison takes the format into account, hence the
    // conversion on both sides.
    ASSERT_TRUE(processEventsUntil([&] {
        return readText(mirror.textPath()) == texts &&
               QImage(mirror.picturePath()).convertToFormat(QImage::Format_RGB32) == shown;
    })) << readText(mirror.textPath()).toStdString();
    EXPECT_EQ(QImage(mirror.picturePath()).size(), QSize(320, 240));

    // A repaint that changes nothing writes nothing.
    const int writes = mirror.writeCount();
    const int captures = mirror.captureCount();
    display_->repaint();
    // The higher capture count proves that the repaint was handled; without it, an unchanged write
    // count could just mean that nothing had happened yet.
    ASSERT_TRUE(processEventsUntil([&] { return mirror.captureCount() > captures; }));
    EXPECT_EQ(mirror.writeCount(), writes);

    warning.setText(QStringLiteral("Please wait..."));
    ASSERT_TRUE(processEventsUntil([&] {
        return readText(mirror.textPath()) == QStringLiteral("WARNING\nPlease wait...\nBack\n");
    }));
    EXPECT_GT(mirror.writeCount(), writes);
}

TEST(DrawnTextsTest, ReadingOrderLeavesOutGlyphsHiddenAndClippedLabels)
{
    QWidget root;
    root.resize(320, 240);
    auto place = [&root](const QString& text, int x, int y, int height = 20) {
        auto* label = new QLabel(text, &root);
        label->setGeometry(x, y, 80, height);
        return label;
    };
    // This label's centre is at 52 + 10 = 62 and that of "left" at 50 + 13 = 63. Strict ordering
    // by centre would put "right" first; the expected order reads them from left to right.
    place(QStringLiteral("right"), 200, 52);
    place(QStringLiteral("left"), 10, 50, 26);
    place(QStringLiteral("top"), 100, 10);
    place(QString::fromUtf8("\xef\x80\x8c"), 0, 10);
    place(QString(), 0, 100);
    place(QStringLiteral("hidden"), 0, 120)->hide();
    // Starts at x 330, beyond the window's width of 320.
    place(QStringLiteral("outside"), 330, 120);
    auto* clip = new QWidget(&root);
    clip->setGeometry(0, 150, 100, 30);
    auto* inside = new QLabel(QStringLiteral("clipped"), clip);
    // Lies at y 40 in a parent 30 high, so nothing of it is drawn, although y 190 in the window
    // would be inside it.
    inside->setGeometry(0, 40, 80, 20);
    auto* shown = new QLabel(QStringLiteral("bottom"), clip);
    shown->setGeometry(0, 5, 80, 20);
    // The window has not been shown, so isVisible() is false for every label here; the one that
    // was hidden explicitly has to be told apart in another way.
    EXPECT_EQ(drawnTexts(&root), QStringList({"top", "left", "right", "bottom"}));
}
