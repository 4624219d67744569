/*
 * Shows the state of every port of one layer and direction as rows of icons. The constructor
 * derives the daemon paths from the two flags, watches them and builds the rows. After that,
 * valueReceived and valueLost turn a path back into a row and an icon. One status list drives the
 * muted and locked icons of all rows, while each other icon has a property of its own.
 */
#include "frontpanel/screens/ScreenInOutPorts.h"

#include "frontpanel/protocol/Bx3Property.h"
#include "frontpanel/widgets/DataLine.h"
#include "frontpanel/widgets/IconGlyphs.h"
#include "frontpanel/widgets/StyledLabel.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const char* const kIconStyle =
    "*{ font-family: FontAwesome; font-size: 15px; color: #FFFFFF}"
    "*[active=\"true\"]{  color: #FFFFFF}*[active=\"false\"]{ color: grey}";

// Only a decimal number other than zero counts: "1" and "-1" are true, while "0", an empty text
// and "true" are false.
bool nonZero(const QString& value)
{
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok && number != 0;
}

}  // namespace

ScreenInOutPorts::ScreenInOutPorts(QWidget* parent, bool input, bool video)
    : ScreenData(parent), input_(input), video_(video)
{
    const QString layer = video_ ? QStringLiteral("VIDEO") : QStringLiteral("AUDIO");
    // For video inputs the status path is /MEDIA/XP/VIDEO.SourcePortStatus and the prefix
    // /MEDIA/XP/VIDEO/I, so port 3 has paths such as /MEDIA/XP/VIDEO/I3.Connected.
    statusPath_ =
        QStringLiteral("/MEDIA/XP/") + layer +
        (input_ ? QStringLiteral(".SourcePortStatus") : QStringLiteral(".DestinationPortStatus"));
    portPrefix_ = QStringLiteral("/MEDIA/XP/") + layer + QLatin1Char('/') +
                  (input_ ? QLatin1Char('I') : QLatin1Char('O'));
    const int ports = video_ ? kVideoPorts : kAudioPorts;
    const QStringList suffixes =
        video_ ? QStringList{QStringLiteral("Connected"), QStringLiteral("SignalPresent"),
                             QStringLiteral("EmbeddedAudioPresent"), QStringLiteral("HdcpActive")}
               : QStringList{QStringLiteral("Connected"), QStringLiteral("SignalPresent")};

    const auto watch = [this](const QString& path) {
        // Each property is allocated on its own, so the pointer given to watchProperty stays valid
        // when the vector grows. Video makes 1 + 24 * 4 = 97 of them, audio 1 + 88 * 2 = 177.
        properties_.push_back(std::make_unique<Bx3Property>());
        properties_.back()->setPath(path);
        watchProperty(properties_.back().get());
    };
    watch(statusPath_);
    for (int n = 1; n <= ports; ++n) {
        for (const QString& suffix : suffixes) {
            watch(portPrefix_ + QString::number(n) + QLatin1Char('.') + suffix);
        }
    }

    icons_.resize(ports);
    for (int n = 1; n <= ports; ++n) {
        DataLine* row = addRow(QStringLiteral("Port ") + QString::number(n), nullptr);
        std::array<StyledLabel*, kIconCount>& icons = icons_[n - 1];
        // Audio rows get all six labels too and leave the HDCP and audio ones without text, so the
        // Icon values index both layers alike.
        for (StyledLabel*& label : icons) {
            label = new StyledLabel(this);
            label->setStyleSheet(QString::fromLatin1(kIconStyle));
            label->setStyleProperty("active", false);
            row->addWidget(label);
        }
        if (video_) {
            icons[kHdcpIcon]->setText(IconGlyphs::kKey);
            icons[kAudioIcon]->setText(IconGlyphs::kMusic);
        }
        icons[kLockedIcon]->setText(IconGlyphs::kLock);
        icons[kSignalIcon]->setText(IconGlyphs::kSignal);
        icons[kConnectedIcon]->setText(IconGlyphs::kPlug);
        icons[kMutedIcon]->setText(IconGlyphs::kEyeSlash);
    }
    showBackItem();
}

// Defined here, where Bx3Property is a complete type, which unique_ptr needs to delete it.
ScreenInOutPorts::~ScreenInOutPorts() = default;

void ScreenInOutPorts::setIconActive(int row, Icon which, bool active)
{
    icons_.at(row)[which]->setStyleProperty("active", active);
}

void ScreenInOutPorts::valueReceived(const QString& path, const QString& value)
{
    ScreenData::valueReceived(path, value);
    if (path == statusPath_) {
        // One item per port, in port order: "M;U;L" mutes port 1, mutes and locks port 2 and locks
        // port 3. Any other letter clears both icons. Dropping empty parts guarantees a first
        // character to read, and items beyond the last row are ignored.
        const QStringList items = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int k = 0; k < items.size() && k < icons_.size(); ++k) {
            const QChar c = items.at(k).at(0);
            setIconActive(k, kMutedIcon, c == QLatin1Char('M') || c == QLatin1Char('U'));
            setIconActive(k, kLockedIcon, c == QLatin1Char('L') || c == QLatin1Char('U'));
        }
        return;
    }
    setPortIcon(path, nonZero(value));
}

void ScreenInOutPorts::valueLost(const QString& path)
{
    ScreenData::valueLost(path);
    // Losing the status list says nothing about the other icons, which wait for the loss of their
    // own properties.
    if (path == statusPath_) {
        for (int k = 0; k < icons_.size(); ++k) {
            setIconActive(k, kMutedIcon, false);
            setIconActive(k, kLockedIcon, false);
        }
        return;
    }
    setPortIcon(path, false);
}

void ScreenInOutPorts::setPortIcon(const QString& path, bool on)
{
    if (!path.startsWith(portPrefix_)) {
        return;
    }
    // Takes all leading digits, so "12.Connected" is port 12 and not port 1. No digits, or a
    // number too large for int, gives 0, which the range check below turns away along with ports
    // past the last row.
    static const QRegularExpression number(QStringLiteral("^\\d+"));
    const QRegularExpressionMatch match = number.match(path.mid(portPrefix_.size()));
    const int n = match.hasMatch() ? match.captured().toInt() : 0;
    if (n <= 0 || n > icons_.size()) {
        return;
    }
    // The leading dot ties the match to the start of the property name, and a watched path matches
    // just one of these tests.
    if (path.contains(QLatin1String(".Connected"))) {
        setIconActive(n - 1, kConnectedIcon, on);
    }
    if (path.contains(QLatin1String(".EmbeddedAudioPresent"))) {
        setIconActive(n - 1, kAudioIcon, on);
    }
    if (path.contains(QLatin1String(".SignalPresent"))) {
        setIconActive(n - 1, kSignalIcon, on);
    }
    if (path.contains(QLatin1String(".HdcpActive"))) {
        setIconActive(n - 1, kHdcpIcon, on);
    }
}
