#include "frontpanel/screens/ScreenPresetCommon.h"

#include "frontpanel/panel/PresetManager.h"
#include "frontpanel/panel/VariantManager.h"
#include "frontpanel/widgets/DataLinePreset.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

ScreenPresetCommon::ScreenPresetCommon(QWidget* parent, Screen* confirmScreen)
    : ScreenData(parent), confirmScreen_(confirmScreen)
{
    PresetManager* presets = PresetManager::instance();
    connect(presets, &PresetManager::onPresetAdded, this, &ScreenPresetCommon::onPresetAdded);
    connect(presets, &PresetManager::onPresetRemoved, this, &ScreenPresetCommon::onPresetRemoved);
    // The list is complete only once its variant handling has run.
    connect(VariantManager::instance(), &VariantManager::variantIdentified, this,
            &ScreenPresetCommon::variantIdentified);
    startPendingEntries();
    showBackItem();
}

DataLinePreset* ScreenPresetCommon::rowForName(const QString& name) const
{
    for (DataLinePreset* row : presetRows_) {
        if (row->name() == name) {
            return row;
        }
    }
    return nullptr;
}

DataLinePreset* ScreenPresetCommon::rowForButton(int button) const
{
    for (DataLinePreset* row : presetRows_) {
        if (row->button() == button) {
            return row;
        }
    }
    return nullptr;
}

void ScreenPresetCommon::setActive(bool active)
{
    ScreenData::setActive(active);
    if (active && !onStack_) {
        onStack_ = true;
        emit onShowChange(true);
    }
}

void ScreenPresetCommon::leftStack()
{
    if (onStack_) {
        onStack_ = false;
        emit onShowChange(false);
    }
}

void ScreenPresetCommon::onPresetAdded(const QString& presetName)
{
    // Every listing announces every preset again.
    if (rowForName(presetName) != nullptr) {
        return;
    }
    const int button = PresetManager::instance()->buttonForPreset(presetName);
    if (button != 0) {
        if (DataLinePreset* row = rowForButton(button)) {
            row->setName(presetName);
            row->setCaption(presetName);
            return;
        }
    }
    appendPresetRow(presetName, button);
    sortRows();
}

void ScreenPresetCommon::appendPresetRow(const QString& name, int button)
{
    auto* row = new DataLinePreset(this);
    buildRow(row, name, confirmScreen_, 1);
    row->setupButtonLabel();
    row->setButton(button);
    presetRows_.append(row);
}

void ScreenPresetCommon::sortRows()
{
    std::vector<std::pair<int, QString>> buttons;
    QStringList others;
    for (const DataLinePreset* row : qAsConst(presetRows_)) {
        if (row->button() != 0) {
            buttons.emplace_back(row->button(), row->name());
        } else {
            others.append(row->name());
        }
    }
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // By character codes: Zeta before alpha.
    std::sort(others.begin(), others.end());
    int next = 0;
    const auto rewrite = [this, &next](int button, const QString& name) {
        DataLinePreset* row = presetRows_.at(next++);
        row->setButton(button);
        row->setName(name);
        row->setCaption(name);
    };
    for (const auto& [button, name] : buttons) {
        rewrite(button, name);
    }
    for (const QString& name : qAsConst(others)) {
        rewrite(0, name);
    }
}

void ScreenPresetCommon::onPresetRemoved(const QString& presetName)
{
    removePresetRow(presetName);
}

void ScreenPresetCommon::removePresetRow(const QString& name)
{
    DataLinePreset* row = rowForName(name);
    if (row == nullptr) {
        return;
    }
    presetRows_.removeOne(row);
    removeRow(name);
}
