/*
 * Offers the video and the audio ports of one direction as two rows, each opening a port screen
 * built here with the matching flags.
 */
#include "frontpanel/screens/ScreenPortLayer.h"

#include "frontpanel/screens/ScreenInOutPorts.h"

ScreenPortLayer::ScreenPortLayer(QWidget* parent, bool input)
    : ScreenData(parent),
      video_(new ScreenInOutPorts(parent, input, true)),
      audio_(new ScreenInOutPorts(parent, input, false))
{
    addRow(input ? QStringLiteral("Video Input Ports") : QStringLiteral("Video Output Ports"),
           video_);
    addRow(input ? QStringLiteral("Audio Input Ports") : QStringLiteral("Audio Output Ports"),
           audio_);
    showBackItem();
}

ScreenPortLayer::~ScreenPortLayer()
{
    // Both screens were given this screen's parent, so they would otherwise outlive it.
    delete video_;
    delete audio_;
}
