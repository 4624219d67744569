#pragma once

#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <functional>

// A window that holds the keyboard focus and writes down every key that
// reaches it ("press 790", "release 65"); it can pass keys on to its parent
// unhandled, and run a step when a key arrives.
class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(QWidget* parent = nullptr, bool handles = true);

    // Shows the window and waits until it holds the focus.
    bool takeFocus();

    QStringList keys;
    std::function<void()> onKey;

protected:
    void keyPressEvent(QKeyEvent* event) override { record(QStringLiteral("press"), event); }
    void keyReleaseEvent(QKeyEvent* event) override { record(QStringLiteral("release"), event); }

private:
    void record(const QString& kind, QKeyEvent* event);

    bool handles_;
};
