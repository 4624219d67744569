#pragma once

#include "frontpanel/widgets/CollectionCursor.h"
#include "frontpanel/widgets/MyWidget.h"

#include <QPointer>
#include <QRect>
#include <QString>

class Collection;
class ItemLabel;
class QHBoxLayout;
class QKeyEvent;
class QLayout;
class QPropertyAnimation;
class QVBoxLayout;
class StyledLabel;

// One page of the 320x240 LCD. It slides in from the right over the screen
// below and out to the right again, always through NavigationManager; its
// keys move a hover cursor over its collections, Return selects and Escape
// closes. Subclasses fill the body and place the header, body and footer
// layouts in the main layout; the footer's Back and Save stay hidden until
// a subclass shows them.
class Screen : public MyWidget
{
    Q_OBJECT

public:
    static constexpr int kSlideMs = 300;

    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    virtual void setTitle(const QString& title);
    const QString& title() const { return title_; }
    // True while the screen is the top one; list screens subscribe here.
    virtual void setActive(bool active);
    void setNotClosable() { noClose_ = true; }
    void showSaveItem();
    void showBackItem();

    // Called by NavigationManager only.
    void slideIn(QWidget* previousTop);
    void slideOut(QWidget* newTop);
    void reactivate();
    // After the screen has left the stack, by a pop or a removal.
    virtual void leftStack() {}

    void startPendingEntries();
    void finishPendingEntries();
    // Screens whose entries are still being loaded.
    static int pendingScreenCount();

    CollectionCursor& cursor() { return cursor_; }
    const CollectionCursor& cursor() const { return cursor_; }
    const QPropertyAnimation* slideAnimation() const { return animation_; }
    static QRect shownRect() { return QRect(0, 0, 320, 240); }
    static QRect hiddenRect() { return QRect(320, 0, 320, 240); }

signals:
    void pendingEntriesFinished();

public slots:
    void showMe();
    void hideMe();

protected slots:
    virtual void savePressed();
    virtual void backPressed();
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void animationFinished();

protected:
    // The content in the middle of the body, and the body in the middle
    // between header and footer.
    void centreBody(QWidget* content);
    void centreBody(QLayout* content);
    ItemLabel* saveLabel() const { return saveLabel_; }
    ItemLabel* backLabel() const { return backLabel_; }
    Collection* saveItem() const { return saveItem_; }

    CollectionCursor cursor_{false};
    QVBoxLayout* mainLayout_;
    QVBoxLayout* headerLayout_;
    QHBoxLayout* bodyLayout_;
    QHBoxLayout* footerLayout_;

private:
    static ItemLabel* footerLabel(QWidget* parent, const QString& text, const char* family,
                                  int size);
    void startSlide(const QRect& end);
    void centreBodyBetweenStretches();

    bool noClose_ = false;
    QString title_;
    StyledLabel* titleLabel_;
    QPropertyAnimation* animation_;
    // Guarded: the screen below may be destroyed while this one slides.
    QPointer<QWidget> hideAfterSlide_;
    ItemLabel* saveGlyph_;
    ItemLabel* saveLabel_;
    ItemLabel* backGlyph_;
    ItemLabel* backLabel_;
    Collection* saveItem_;
    Collection* backItem_;
    bool entriesPending_ = false;
};
