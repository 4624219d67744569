#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

// The simulated LCD: after every repaint of a top-level window that
// changes what it shows, the window's picture goes to <folder>/lcd.png and
// its texts (one per line, in reading order) to <folder>/lcd.txt. Both are
// replaced whole, so a reader never sees half a file.
class LcdMirror : public QObject
{
    Q_OBJECT

public:
    explicit LcdMirror(const QString& folder, QObject* parent = nullptr);
    ~LcdMirror() override;

    QString picturePath() const;
    QString textPath() const;
    // Pictures taken, and pictures written, so far.
    int captureCount() const { return captures_; }
    int writeCount() const { return writes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void capture();

private:
    bool writeWhole(const QString& path, const QByteArray& data) const;

    QString folder_;
    QPointer<QWidget> window_;
    QImage last_;
    QStringList lastTexts_;
    bool scheduled_ = false;
    bool grabbing_ = false;
    int captures_ = 0;
    int writes_ = 0;
};
