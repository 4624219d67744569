/*
 * Keeps the preset rows in step with PresetManager's signals, using a vector for their order and a
 * hash for lookup by name, which must change together. An added preset either renames the row of
 * its button or gets a new row at the end, followed by a sort that may wait for the end of the
 * burst. Sorting moves names and buttons between rows, so a row pointer does not stay tied to one
 * preset.
 */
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
    return rowsByName_.value(name, nullptr);
}

DataLinePreset* ScreenPresetCommon::rowForButton(int button) const
{
    // Button 0 marks a row without a button, so asking for 0 would return the first such row;
    // onPresetAdded rules it out beforehand.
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
    // The flag stays set through setActive(false), so a covered list that becomes active again
    // announces nothing.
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
            // The button's number and thus the row's place stay the same, so no sort is needed.
            renameRow(row, presetName);
            return;
        }
    }
    appendPresetRow(presetName, button);
    requestSort();
}

void ScreenPresetCommon::appendPresetRow(const QString& name, int button)
{
    auto* row = new DataLinePreset(this);
    buildRow(row, name, confirmScreen_, 1);
    row->setupButtonLabel();
    row->setButton(button);
    presetRows_.append(row);
    rowsByName_.insert(name, row);
}

void ScreenPresetCommon::renameRow(DataLinePreset* row, const QString& name)
{
    // The old name is dropped only if it still leads to this row, since another row may have taken
    // it over.
    if (rowsByName_.value(row->name()) == row) {
        rowsByName_.remove(row->name());
    }
    row->setName(name);
    row->setCaption(name);
    rowsByName_.insert(name, row);
}

void ScreenPresetCommon::requestSort()
{
    if (deferToBurstEnd()) {
        sortPending_ = true;
    } else {
        sortRows();
    }
}

void ScreenPresetCommon::burstEnded()
{
    // The rows in order before the list takes its size.
    if (sortPending_) {
        sortRows();
    }
    ScreenData::burstEnded();
}

void ScreenPresetCommon::sortRows()
{
    // Cleared here, so that a direct call also settles a sort that was still waiting.
    sortPending_ = false;
    // Names are copied out before any row is rewritten. Rows B, 2:X, A, 1:Y end up as 1:Y, 2:X, A,
    // B in the same four widgets.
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
    // Only the rows whose preset changed are touched: a new name shifts
    // the rows after its place, the others keep their widgets as they are.
    int next = 0;
    // The two lists together hold one entry for each row, so next stays within the vector.
    const auto rewrite = [this, &next](int button, const QString& name) {
        DataLinePreset* row = presetRows_.at(next++);
        if (row->button() != button) {
            row->setButton(button);
        }
        if (row->name() != name) {
            row->setName(name);
            row->setCaption(name);
        }
    };
    for (const auto& [button, name] : buttons) {
        rewrite(button, name);
    }
    for (const QString& name : qAsConst(others)) {
        rewrite(0, name);
    }
    // Names may have changed rows, so the hash is rebuilt as a whole.
    rowsByName_.clear();
    for (DataLinePreset* row : qAsConst(presetRows_)) {
        rowsByName_.insert(row->name(), row);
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
    // The row leaves both lookups before removeRow, so neither can return it afterwards.
    presetRows_.removeOne(row);
    rowsByName_.remove(name);
    removeRow(row);
}
