/*
 * Lays out a page, slides it over the one below and turns keys into cursor moves. showMe() and
 * hideMe() only ask NavigationManager, which drives slideIn() and slideOut(). These hand over
 * focus and the active state at once, but leave hiding the covered or departing page to the end of
 * the animation. Separately, a counter shared by all screens tracks how many are still loading
 * entries, and the screen that brings it to zero signals.
 */
#include "frontpanel/screens/Screen.h"

#include "frontpanel/widgets/Collection.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/NavigationManager.h"
#include "frontpanel/widgets/ProgramEnd.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// Counts screens, not calls: entriesPending_ lets each screen add itself only once.
int pendingScreens = 0;

constexpr int kHeaderMargin = 10;
constexpr int kFooterMargin = 10;
constexpr int kFooterSpacing = 8;
constexpr int kFastSteps = 5;

}  // namespace

Screen::Screen(QWidget* parent)
    : MyWidget(parent, Qt::FramelessWindowHint),
      mainLayout_(new QVBoxLayout(this)),
      headerLayout_(new QVBoxLayout),
      bodyLayout_(new QHBoxLayout),
      footerLayout_(new QHBoxLayout),
      titleLabel_(new StyledLabel(this)),
      // Not a child: its target is set per slide.
      animation_(new QPropertyAnimation),
      saveGlyph_(footerLabel(this, IconGlyphs::kCheck, "FontAwesome", 15)),
      saveLabel_(footerLabel(this, QStringLiteral("Save"), "RobotoLight", 19)),
      backGlyph_(footerLabel(this, IconGlyphs::kAngleDoubleLeft, "FontAwesome", 20)),
      backLabel_(footerLabel(this, QStringLiteral("Back"), "RobotoLight", 19)),
      saveItem_(new Collection(this)),
      backItem_(new Collection(this))
{
    mainLayout_->setContentsMargins(0, 0, 0, 0);
    mainLayout_->setSpacing(0);
    headerLayout_->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, kHeaderMargin);
    headerLayout_->setSpacing(kHeaderMargin);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    footerLayout_->setContentsMargins(kFooterMargin, kFooterMargin, kFooterMargin, kFooterMargin);
    footerLayout_->setSpacing(kFooterSpacing);

    titleLabel_->setStyleSheet(
        QStringLiteral("*{ font-family: RobotoBold; font-size: 19px; color: #FFFFFF}"));
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setLineWidth(1);
    separator->setStyleSheet(QStringLiteral("*{ color: #363636}"));
    headerLayout_->addWidget(titleLabel_);
    headerLayout_->addWidget(separator);

    footerLayout_->addWidget(backGlyph_);
    footerLayout_->addWidget(backLabel_);
    footerLayout_->addStretch(1);
    footerLayout_->addWidget(saveGlyph_);
    footerLayout_->addWidget(saveLabel_);
    saveItem_->add(saveGlyph_);
    saveItem_->add(saveLabel_);
    backItem_->add(backGlyph_);
    backItem_->add(backLabel_);
    // Both slots are virtual, so a subclass's override is reached through these same connections.
    connect(saveLabel_, &ItemLabel::signalSelected, this, &Screen::savePressed);
    connect(backLabel_, &ItemLabel::signalSelected, this, &Screen::backPressed);
    cursor_.append(saveItem_);
    cursor_.append(backItem_);
    cursor_.hideCollection(saveItem_);
    cursor_.hideCollection(backItem_);

    animation_->setPropertyName("geometry");
    animation_->setDuration(kSlideMs);
    animation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation_, &QPropertyAnimation::finished, this, &Screen::animationFinished);

    // Parked at x 320, just right of the LCD, where the first slide in begins.
    setGeometry(hiddenRect());
    hide();
}

Screen::~Screen()
{
    // A screen that goes away is no longer counted.
    if (entriesPending_) {
        --pendingScreens;
    }
    // Before the slide goes: the screen below must not wait for its end.
    NavigationManager::instance()->screenDestroyed(this);
    delete animation_;
}

ItemLabel* Screen::footerLabel(QWidget* parent, const QString& text, const char* family, int size)
{
    auto* label = new ItemLabel(parent, false, false);
    label->setStyleSheet(QStringLiteral("*{ font-family: %1; font-size: %2px; color: #FFFFFF}"
                                        "*[state=\"hovered\"]{ color: #2d96e9}")
                             .arg(QString::fromLatin1(family))
                             .arg(size));
    label->setText(text);
    return label;
}

void Screen::setTitle(const QString& title)
{
    // title() keeps the caller's spelling; only the label is in capitals.
    title_ = title;
    titleLabel_->setText(title.toUpper());
}

void Screen::setActive(bool) {}

void Screen::centreBody(QWidget* content)
{
    bodyLayout_->addStretch(1);
    bodyLayout_->addWidget(content);
    centreBodyBetweenStretches();
}

void Screen::centreBody(QLayout* content)
{
    bodyLayout_->addStretch(1);
    bodyLayout_->addLayout(content);
    centreBodyBetweenStretches();
}

// Equal stretches above and below keep the body in the middle. As this also installs the header,
// body and footer layouts, centreBody() is meant for one call per screen.
void Screen::centreBodyBetweenStretches()
{
    bodyLayout_->addStretch(1);
    mainLayout_->addLayout(headerLayout_);
    mainLayout_->addStretch(1);
    mainLayout_->addLayout(bodyLayout_);
    mainLayout_->addStretch(1);
    mainLayout_->addLayout(footerLayout_);
}

void Screen::showSaveItem()
{
    cursor_.showCollection(saveItem_, false);
}

void Screen::showBackItem()
{
    cursor_.showCollection(backItem_, false);
}

void Screen::showMe()
{
    NavigationManager::instance()->pushScreen(this);
}

void Screen::hideMe()
{
    NavigationManager::instance()->popScreen(this);
}

void Screen::savePressed()
{
    NavigationManager::instance()->popScreen(this);
}

void Screen::backPressed()
{
    NavigationManager::instance()->popScreen(this);
}

// Starts from the present position, so a slide turned round halfway does not jump: a page stopped
// at x 160 goes from there back to 320. KeepWhenStopped preserves the animation object for the
// next slide.
void Screen::startSlide(const QRect& end)
{
    animation_->setTargetObject(this);
    animation_->setStartValue(geometry());
    animation_->setEndValue(end);
    animation_->start(QAbstractAnimation::KeepWhenStopped);
}

void Screen::slideIn(QWidget* previousTop)
{
    // Forgotten before the old slide stops, so that an unfinished slide out cannot hide the page
    // now coming back.
    hideAfterSlide_ = nullptr;
    animation_->stop();
    cursor_.reset();
    show();
    if (previousTop != nullptr) {
        // Two moves put this page directly above the previous top and below anything higher: from
        // "previous, toast" to "page, previous, toast" to "previous, page, toast". Raising the
        // page instead would cover the toast. stackUnder() needs both widgets to be siblings.
        stackUnder(previousTop);
        previousTop->stackUnder(this);
        NavigationManager::instance()->pushFocus(this);
        // The page below goes inactive before this one becomes active, so a subclass can give up
        // its subscriptions before the next takes its own.
        if (auto* covered = qobject_cast<Screen*>(previousTop)) {
            covered->setActive(false);
        }
    } else {
        NavigationManager::instance()->pushFocus(this);
    }
    setActive(true);
    // The page below stays visible until it is fully covered. With no previous top this is null
    // and nothing gets hidden.
    hideAfterSlide_ = previousTop;
    startSlide(shownRect());
}

void Screen::slideOut(QWidget* newTop)
{
    hideAfterSlide_ = nullptr;
    animation_->stop();
    // newTop must not be null. It is shown beneath this page before the slide, since it comes into
    // view as the page moves off.
    newTop->show();
    newTop->stackUnder(this);
    setActive(false);
    NavigationManager::instance()->popFocus(this);
    if (auto* revealed = qobject_cast<Screen*>(newTop)) {
        revealed->setActive(true);
    }
    hideAfterSlide_ = this;
    startSlide(hiddenRect());
}

void Screen::animationFinished()
{
    // Null if there was nothing to hide or the widget was destroyed during the slide.
    if (!hideAfterSlide_.isNull()) {
        hideAfterSlide_->hide();
    }
}

void Screen::reactivate()
{
    setActive(false);
    setActive(true);
}

// The base handler is not called, so an unknown key ends here and does not pass on to the parent
// widget.
void Screen::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_A:
        case Qt::Key_Up:
            cursor_.previous();
            break;
        case Qt::Key_D:
        case Qt::Key_Down:
            cursor_.next();
            break;
        case Qt::Key_Q:
        case Qt::Key_PageUp:
            for (int i = 0; i < kFastSteps; ++i) {
                cursor_.previous();
            }
            break;
        case Qt::Key_E:
        case Qt::Key_PageDown:
            for (int i = 0; i < kFastSteps; ++i) {
                cursor_.next();
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            cursor_.selectCurrent();
            break;
        case Qt::Key_Escape:
            // Pops the page directly, without backPressed(), so an override of that slot does not
            // run.
            if (!noClose_) {
                NavigationManager::instance()->popScreen(this);
            }
            break;
        case Qt::Key_Delete:
            endProgram();
        default:
            break;
    }
}

void Screen::startPendingEntries()
{
    if (!entriesPending_) {
        entriesPending_ = true;
        ++pendingScreens;
    }
}

// With two screens pending, the first takes the count from 2 to 1 in silence and the second from 1
// to 0, emitting its own signal. A call without a start is ignored, which keeps the count from
// going below zero.
void Screen::finishPendingEntries()
{
    if (!entriesPending_) {
        return;
    }
    entriesPending_ = false;
    --pendingScreens;
    if (pendingScreens == 0) {
        emit pendingEntriesFinished();
    }
}

int Screen::pendingScreenCount()
{
    return pendingScreens;
}
