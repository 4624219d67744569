#pragma once

#include "frontpanel/protocol/Bx3Sink.h"

#include <QString>

// A sink that treats the answer to its GET or SET and a change notification
// alike: both reach handleValue.
class Bx3ValueSink : public Bx3Sink
{
public:
    void propertyReceived(const QString& path, const QString& value) final
    {
        handleValue(path, value);
    }
    void propertyChanged(const QString& path, const QString& value) final
    {
        handleValue(path, value);
    }

protected:
    virtual void handleValue(const QString& path, const QString& value) = 0;
};
