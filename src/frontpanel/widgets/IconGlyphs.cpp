/*
 * Holds the icon texts as strings built at program start, and tells icon labels from worded ones
 * by testing each code point. The strings are initialised dynamically, so static initialisers in
 * other source files must not rely on them.
 */
#include "frontpanel/widgets/IconGlyphs.h"

#include <QVector>

namespace IconGlyphs {

// From their UTF-8 form, as the font's tables publish them.
const QString kMusic = QString::fromUtf8("\xef\x80\x81");
const QString kCheck = QString::fromUtf8("\xef\x80\x8c");
const QString kSignal = QString::fromUtf8("\xef\x80\x92");
const QString kLock = QString::fromUtf8("\xef\x80\xa3");
const QString kChevronRight = QString::fromUtf8("\xef\x81\x94");
const QString kCheckCircle = QString::fromUtf8("\xef\x81\x98");
const QString kEyeSlash = QString::fromUtf8("\xef\x81\xb0");
const QString kExclamationTriangle = QString::fromUtf8("\xef\x81\xb1");
const QString kChevronUp = QString::fromUtf8("\xef\x81\xb7");
const QString kChevronDown = QString::fromUtf8("\xef\x81\xb8");
const QString kKey = QString::fromUtf8("\xef\x82\x84");
const QString kSort = QString::fromUtf8("\xef\x83\x9c");
const QString kAngleDoubleLeft = QString::fromUtf8("\xef\x84\x80");
const QString kCircleO = QString::fromUtf8("\xef\x84\x8c");
const QString kCircle = QString::fromUtf8("\xef\x84\x91");
const QString kSunO = QString::fromUtf8("\xef\x86\x85");
const QString kPlug = QString::fromUtf8("\xef\x87\xa6");

namespace {

// The icon font's code points, and the one glyph outside them.
constexpr uint kFirstIcon = 0xF000;
constexpr uint kLastIcon = 0xF295;
constexpr uint kMuteIcon = 0x1F507;

}  // namespace

bool isGlyphText(const QString& text)
{
    // Whole code points are needed here: kMuteIcon lies above 0xFFFF, so QString stores it as two
    // surrogates, neither of which would pass the test below.
    const QVector<uint> codePoints = text.toUcs4();
    // Without this check an empty text would pass the loop untested and count as a picture.
    if (codePoints.isEmpty()) {
        return false;
    }
    for (const uint codePoint : codePoints) {
        // One character outside the icons, even a space, makes the whole text count as words.
        if ((codePoint < kFirstIcon || codePoint > kLastIcon) && codePoint != kMuteIcon) {
            return false;
        }
    }
    return true;
}

}  // namespace IconGlyphs
