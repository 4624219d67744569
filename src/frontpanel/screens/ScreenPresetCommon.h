#pragma once

#include "frontpanel/screens/ScreenData.h"

#include <QHash>
#include <QString>
#include <QVector>

class DataLinePreset;

// A list of the daemon's presets that follows PresetManager: a row for
// every preset announced, each opening the list's question. Presets of a
// preset button come first, by button number and with their badge, then
// the others by name. A new preset's row is added at the end and the rows
// are sorted once per burst of lines from the daemon (a listing of
// hundreds, a run of NEWs), rewriting only the rows whose preset changed:
// the panel takes in presets in time linear in their number. Entering the
// screen stack and leaving it (by Back or by any pop) is announced to the
// front logic's preset modes; a question covering the list and closing
// again is not, so the mode follows the list that is really shown.
class ScreenPresetCommon : public ScreenData
{
    Q_OBJECT

public:
    DataLinePreset* rowForName(const QString& name) const;
    DataLinePreset* rowForButton(int button) const;
    const QVector<DataLinePreset*>& presetRows() const { return presetRows_; }

    void setActive(bool active) override;
    void leftStack() override;

signals:
    void onShowChange(bool isShown);

public slots:
    void onPresetAdded(const QString& presetName);
    virtual void onPresetRemoved(const QString& presetName);
    virtual void variantIdentified() = 0;

protected:
    ScreenPresetCommon(QWidget* parent, Screen* confirmScreen);

    // A new row at the end of the preset rows, before any sorting.
    void appendPresetRow(const QString& name, int button);
    // Rewrites the rows in list order, leaving them where they are.
    void sortRows();
    // Sorts at the end of the burst of lines being handled, or at once.
    void requestSort();
    void burstEnded() override;
    void removePresetRow(const QString& name);
    // The row's preset name, caption included.
    void renameRow(DataLinePreset* row, const QString& name);

private:
    QVector<DataLinePreset*> presetRows_;
    // The same rows by name: a listing of n presets looks up n names.
    QHash<QString, DataLinePreset*> rowsByName_;
    Screen* confirmScreen_;
    bool onStack_ = false;
    bool sortPending_ = false;
};
