/*
 * Watches the whole application for paint events and mirrors the painted window to disk.
 * eventFilter remembers the window and schedules one capture, which grabs the picture, collects
 * the texts and writes both files if either differs from the last written pair. The scheduled_
 * flag merges bursts of paints, and grabbing_ hides the paints that the grab itself causes.
 */
#include "frontpanel/widgets/LcdMirror.h"

#include "frontpanel/widgets/DrawnTexts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

LcdMirror::LcdMirror(const QString& folder, QObject* parent) : QObject(parent), folder_(folder)
{
    QDir().mkpath(folder_);
    QCoreApplication::instance()->installEventFilter(this);
}

LcdMirror::~LcdMirror()
{
    // The application object may already be gone when the mirror is destroyed.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

QString LcdMirror::picturePath() const
{
    return folder_ + QStringLiteral("/lcd.png");
}

QString LcdMirror::textPath() const
{
    return folder_ + QStringLiteral("/lcd.txt");
}

bool LcdMirror::eventFilter(QObject* watched, QEvent* event)
{
    // The grab paints the window again: that is no change of its own.
    if (event->type() != QEvent::Paint || grabbing_ || !watched->isWidgetType()) {
        return false;
    }
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (!window->isVisible()) {
        return false;
    }
    window_ = window;
    // One capture for all the paint events of one repaint.
    if (!scheduled_) {
        scheduled_ = true;
        // A zero timer fires from the event loop, after the current paint event has been handled.
        QTimer::singleShot(0, this, &LcdMirror::capture);
    }
    return false;
}

void LcdMirror::capture()
{
    // Cleared before the early return, or no later paint could schedule a capture again.
    scheduled_ = false;
    // The window may have been destroyed or hidden since the paint; QPointer turns null on
    // destruction.
    if (window_.isNull() || !window_->isVisible()) {
        return;
    }
    ++captures_;
    grabbing_ = true;
    const QImage picture = window_->grab().toImage();
    grabbing_ = false;
    const QStringList texts = drawnTexts(window_);
    if (picture == last_ && texts == lastTexts_) {
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString text =
        texts.isEmpty() ? QString() : texts.join(QLatin1Char('\n')) + QLatin1Char('\n');
    // The last pair is remembered only when both writes succeed, so after a failure the next
    // capture tries again even if nothing has changed.
    if (writeWhole(picturePath(), png) && writeWhole(textPath(), text.toUtf8())) {
        last_ = picture;
        lastTexts_ = texts;
        ++writes_;
    }
}

bool LcdMirror::writeWhole(const QString& path, const QByteArray& data) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves the earlier file in place.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}
