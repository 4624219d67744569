/*
 * Keeps the set of the daemon's presets and the table from preset buttons to preset names, and
 * turns button and name requests into daemon calls. An identified variant sizes the button table
 * and starts the subscription and the listing; listed and newly created presets both pass through
 * addPreset, which fills the set and the table before it signals. The create, load and save calls
 * change neither: a new preset appears here only when the daemon reports it. Losing the connection
 * empties the set but leaves the table.
 */
#include "frontpanel/panel/PresetManager.h"

#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/protocol/MethodPaths.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextStream>

namespace {

PresetManager* thePresetManager = nullptr;
quint8 buttonTotal = 0;

constexpr int kButtonPrefixLength = 6;  // "Button"

QString presetNodeText()
{
    return QString::fromLatin1(PresetManager::kPresetNode);
}

}  // namespace

PresetManager* PresetManager::instance()
{
    if (thePresetManager == nullptr) {
        thePresetManager = new PresetManager();
    }
    return thePresetManager;
}

void PresetManager::destroyInstance()
{
    delete thePresetManager;
    thePresetManager = nullptr;
    // The count is not a member, so it would outlive the object and must be cleared by hand.
    buttonTotal = 0;
}

quint8 PresetManager::presetButtonTotal()
{
    return buttonTotal;
}

PresetManager::PresetManager()
{
    QObject::connect(VariantManager::instance(), &VariantManager::variantIdentified, this,
                     &PresetManager::variantIdentified);
}

PresetManager::~PresetManager()
{
    // Leaves no dangling pointer behind when the instance is deleted other than through
    // destroyInstance.
    if (thePresetManager == this) {
        thePresetManager = nullptr;
    }
}

bool PresetManager::isSafeName(const QString& name)
{
    static const QString kUnsafe = QStringLiteral("():.#%\\,/{}");
    // An empty name passes, as the loop finds nothing in it to refuse.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isSpace() || kUnsafe.contains(c)) {
            return false;
        }
    }
    return true;
}

bool PresetManager::isButton(int button) const
{
    // Buttons count from 1 and entries from 0. The size is checked as well because buttonTotal is
    // shared by the whole process, while a new instance starts with an empty table.
    return button >= 1 && button <= buttonTotal && button <= buttonPresets_.size();
}

QString PresetManager::presetForButton(int button) const
{
    return isButton(button) ? buttonPresets_.at(button - 1) : QString();
}

bool PresetManager::buttonPresetExists(int button) const
{
    // The table alone is not enough: childRemoved leaves a button's entry in place, so an entry
    // may name a preset that is gone, and presets_ decides.
    const QString name = presetForButton(button);
    return !name.isEmpty() && presets_.contains(name);
}

bool PresetManager::presetExists(const QString& name) const
{
    return presets_.contains(name);
}

int PresetManager::buttonForPreset(const QString& name) const
{
    // isButton ends the loop after the last entry; 0 can mean "no button" because numbering starts
    // at 1.
    for (int button = 1; isButton(button); ++button) {
        if (buttonPresets_.at(button - 1) == name) {
            return button;
        }
    }
    return 0;
}

void PresetManager::variantIdentified()
{
    const FrameVariant* variant = VariantManager::instance()->variant();
    const int count = variant != nullptr ? variant->presetButtonCount() : 0;
    // Entries that still fit keep their names and added ones start empty, so a repeated
    // identification of the same variant loses no assignment.
    buttonPresets_.resize(count);
    buttonTotal = static_cast<quint8>(count);
    const QString node = presetNodeText();
    get(node + QStringLiteral(".*"));
    // Subscribes before asking for the list of children; a preset created between a listing and a
    // later subscription would be missed.
    open(node);
    get(node);
}

void PresetManager::nodeReceived(const QString& path)
{
    // "/MEDIA/PRESET/Button3" gives "Button3".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty()) {
        name = QStringLiteral("/");
    }
    addPreset(name);
}

void PresetManager::childAdded(const QString&, const QString& child)
{
    addPreset(child);
}

void PresetManager::childRemoved(const QString&, const QString& child)
{
    presets_.remove(child);
    emit onPresetRemoved(child);
}

void PresetManager::addPreset(const QString& name)
{
    // Set and table are updated before the signal, so that a receiver asking presetExists or
    // buttonForPreset already gets the new answer.
    presets_.insert(name);
    assignButton(name);
    // Also for a name already known: a new listing announces every preset.
    emit onPresetAdded(name);
}

void PresetManager::assignButton(const QString& name)
{
    static const QRegularExpression kButtonName(
        QRegularExpression::anchoredPattern(QString::fromLatin1(kButtonNamePattern)));
    if (kButtonName.match(name).hasMatch()) {
        // Too long a number fails to convert and gives 0: no button.
        const int button = name.mid(kButtonPrefixLength).toInt();
        // Button0 and numbers past the last button own no entry.
        if (isButton(button)) {
            // "Button3" goes to entry 2. "Button03" converts to 3 as well, and the name announced
            // last takes the entry.
            buttonPresets_[button - 1] = name;
        }
    }
    QTextStream(stdout) << name << '\n';
}

void PresetManager::connectionStateChanged(bool connected)
{
    if (connected) {
        // The subscription waits for the variant's identification.
        return;
    }
    Bx3Sink::close(presetNodeText());
    // The loop walks a copy, so a receiver may cause changes to presets_ meanwhile. The set is
    // cleared only afterwards: during these signals presetExists still returns true for the lost
    // names.
    const QSet<QString> lost = presets_;
    for (const QString& name : lost) {
        emit onPresetRemoved(name);
    }
    presets_.clear();
}

void PresetManager::callWithName(const char* pathPattern, const QString& name,
                                 const QString& parameters)
{
    if (!isSafeName(name)) {
        qWarning() << "Refused to send a preset call for the name" << name;
        return;
    }
    call(QString::fromLatin1(pathPattern).arg(name), parameters);
}

void PresetManager::loadPresetByButtonNum(int buttonNum)
{
    // An empty entry sends an empty name, which the daemon refuses.
    if (isButton(buttonNum)) {
        loadPresetByName(buttonPresets_.at(buttonNum - 1));
    } else {
        qDebug("No preset button %d on this frame: nothing loaded", buttonNum);
    }
}

void PresetManager::createPresetByButtonNum(int buttonNum)
{
    if (isButton(buttonNum)) {
        createPresetByName(QString::fromLatin1(kButtonNameFormat).arg(buttonNum));
    }
}

void PresetManager::savePresetByButtonNum(int buttonNum)
{
    if (!isButton(buttonNum)) {
        qDebug("No preset button %d on this frame: nothing saved", buttonNum);
        return;
    }
    // Button 3 with an existing "Button3" saves into it; without one, "Button3" is created.
    if (buttonPresetExists(buttonNum)) {
        savePresetByName(presetForButton(buttonNum));
    } else {
        createPresetByButtonNum(buttonNum);
    }
}

void PresetManager::loadPresetByName(const QString& name)
{
    callWithName(kPresetLoadPath, name, QString());
}

void PresetManager::createPresetByName(const QString& name)
{
    // Here the name travels in the parameters, not in the path: "Button3" is sent as
    // "Button3,AUDIO,VIDEO", where a comma inside the name would shift the layers.
    if (!isSafeName(name)) {
        qWarning() << "Refused to create a preset named" << name;
        return;
    }
    call(QString::fromLatin1(kPresetCreatePath), name + QLatin1String(kPresetLayers));
}

void PresetManager::savePresetByName(const QString& name)
{
    callWithName(kPresetSavePath, name, QString());
}
