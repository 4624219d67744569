#pragma once

#include "frontpanel/screens/ScreenData.h"

class ScreenInOutPorts;

// "Input Ports" or "Output Ports": one row per switching layer, each opening
// that layer's port list.
class ScreenPortLayer : public ScreenData
{
    Q_OBJECT

public:
    ScreenPortLayer(QWidget* parent, bool input);
    ~ScreenPortLayer() override;

    ScreenInOutPorts* videoPorts() const { return video_; }
    ScreenInOutPorts* audioPorts() const { return audio_; }

private:
    ScreenInOutPorts* video_;
    ScreenInOutPorts* audio_;
};
