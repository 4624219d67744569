/*
 * Checks what the front panel's labels show for the text they are given: a placeholder, parts
 * shown in turn, the date or time half of a stamp, and a colour that depends on a property. The
 * cycling label changes by itself while events run, so shownTexts() polls it and collects each new
 * text. The colour test instead renders the label and looks at its pixels.
 */
#include "PanelTestSupport.h"
#include "frontpanel/widgets/ItemLabel.h"
#include "frontpanel/widgets/PropertyDisplayLabel.h"
#include "frontpanel/widgets/PropertyDisplayLabelAudioInfo.h"
#include "frontpanel/widgets/PropertyDisplayLabelTimeAndDate.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The texts the label shows from now on, until `count` have been seen.
QStringList shownTexts(const QLabel& label, int count)
{
    // The current text counts as the first one seen.
    QStringList seen{label.text()};
    // The result is not checked: on a timeout the list stays short and the caller's comparison
    // fails, showing what was seen.
    processEventsUntil([&] {
        if (label.text() != seen.last()) {
            seen.append(label.text());
        }
        return seen.size() >= count;
    });
    return seen;
}

}  // namespace

TEST(PropertyDisplayLabelTest, ShowsTbdUntilAValueArrives)
{
    PropertyDisplayLabel label;
    EXPECT_EQ(label.text(), "TBD");
    EXPECT_EQ(label.boundProperty, nullptr);
    label.setText(QStringLiteral("10.0.0.7"));
    EXPECT_EQ(label.text(), "10.0.0.7");
}

TEST(PropertyDisplayLabelTest, AudioInformationCyclesThroughItsNonEmptyParts)
{
    PropertyDisplayLabelAudioInfo label;
    label.setText(QStringLiteral("PCM,2ch,,48kHz"));
    // The empty third part is skipped. Five texts cover the three parts and the wrap back to the
    // first two.
    EXPECT_EQ(shownTexts(label, 5), QStringList({"PCM", "2ch", "48kHz", "PCM", "2ch"}));

    // A new text starts again at its first part at once.
    label.setText(QStringLiteral("AC3,6ch"));
    EXPECT_EQ(label.text(), "AC3");
    EXPECT_EQ(shownTexts(label, 3), QStringList({"AC3", "6ch", "AC3"}));
}

TEST(PropertyDisplayLabelTest, EmptyAudioInformationShowsTheEmptyText)
{
    PropertyDisplayLabelAudioInfo label;
    label.setText(QString());
    EXPECT_EQ(label.text(), "");
    // Text that holds separators but no part must neither cycle nor leave an old part standing.
    label.setText(QStringLiteral(",,"));
    EXPECT_EQ(label.text(), "");
}

TEST(PropertyDisplayLabelTest, DateAndTimeLabelsShowTheirPart)
{
    struct Case
    {
        const char* text;
        const char* date;
        const char* time;
    };
    // The text is divided at the "T", which belongs to neither half. Without a "T" the whole text
    // is the date and the time is empty; with nothing before it, the date is empty.
    const Case cases[] = {
        {"2026-12-15T18:04:34", "2026-12-15", "18:04:34"},
        {"2026-12-15", "2026-12-15", ""},
        {"T12:00", "", "12:00"},
    };
    for (const Case& c : cases) {
        PropertyDisplayLabelTimeAndDate date(nullptr, false);
        PropertyDisplayLabelTimeAndDate time(nullptr, true);
        date.setText(QString::fromLatin1(c.text));
        time.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(date.text(), c.date) << c.text;
        EXPECT_EQ(time.text(), c.time) << c.text;
    }
}

TEST(StyledLabelTest, TheStatePropertyChangesTheColourWithoutANewStyleSheet)
{
    ItemLabel label(nullptr, false, false);
    label.setStyleSheet(
        QStringLiteral("*{ font-family: RobotoMedium; font-size: 19px; color: "
                       "#FFFFFF; background-color: black}"
                       "*[state=\"hovered\"]{ color: #2d96e9}"));
    label.setText(QStringLiteral("Network"));
    label.resize(100, 30);
    const QString sheet = label.styleSheet();
    auto colours = [&label] {
        QSet<QRgb> found;
        const QImage picture = label.grab().toImage();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The mask drops the alpha byte, so colours compare as plain RGB.
                found.insert(picture.pixel(x, y) & 0xFFFFFFu);
            }
        }
        return found;
    };
    // Smoothed glyph edges give mixed shades, so the test asks whether the pure text colour occurs
    // at all rather than comparing whole pictures.
    EXPECT_TRUE(colours().contains(0xFFFFFFu));
    label.hover();
    EXPECT_EQ(label.property("state").toString(), "hovered");
    // The sheet is unchanged, so the new colour has to come from its [state="hovered"] rule being
    // applied again.
    EXPECT_EQ(label.styleSheet(), sheet);
    const QSet<QRgb> hovered = colours();
    EXPECT_TRUE(hovered.contains(0x2d96e9u));
    EXPECT_FALSE(hovered.contains(0xFFFFFFu));
}
