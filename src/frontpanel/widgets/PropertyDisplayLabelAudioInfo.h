#pragma once

#include "frontpanel/widgets/PropertyDisplayLabel.h"

#include <QStringList>

class QTimer;

// Shows a comma-separated audio information one part at a time, the next
// part every 750 ms, round and round until the next text.
class PropertyDisplayLabelAudioInfo : public PropertyDisplayLabel
{
    Q_OBJECT

public:
    static constexpr int kCycleMs = 750;

    explicit PropertyDisplayLabelAudioInfo(QWidget* parent = nullptr);

    void setText(const QString& text) override;
    // "TBD", no longer cycling.
    void showUnknown() override;

private slots:
    void tick();

private:
    QStringList parts_;
    int next_ = 0;
    QTimer* timer_;
};
