#pragma once

#include <QString>

// Glyphs of the FontAwesome icon font, each shown as the text of a label
// whose style sheet selects the family FontAwesome. These are the ones the
// screens draw.
namespace IconGlyphs {

extern const QString kMusic;                // U+F001
extern const QString kCheck;                // U+F00C
extern const QString kSignal;               // U+F012
extern const QString kLock;                 // U+F023
extern const QString kChevronRight;         // U+F054
extern const QString kCheckCircle;          // U+F058
extern const QString kEyeSlash;             // U+F070
extern const QString kExclamationTriangle;  // U+F071
extern const QString kChevronUp;            // U+F077
extern const QString kChevronDown;          // U+F078
extern const QString kKey;                  // U+F084
extern const QString kSort;                 // U+F0DC
extern const QString kAngleDoubleLeft;      // U+F100
extern const QString kCircleO;              // U+F10C
extern const QString kCircle;               // U+F111
extern const QString kSunO;                 // U+F185
extern const QString kPlug;                 // U+F1E6

// Whether every character of the text is an icon glyph: such labels are
// pictures, not texts.
bool isGlyphText(const QString& text);

}  // namespace IconGlyphs
