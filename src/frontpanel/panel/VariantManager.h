#pragma once

#include "frontpanel/panel/FrameVariant.h"
#include "frontpanel/protocol/Bx3ValueSink.h"

#include <QObject>
#include <QString>

// Learns the frame variant from the root property PartNumber whenever the
// connection comes up, and announces each identification, also when the
// variant stayed the same.
class VariantManager : public QObject, public Bx3ValueSink
{
    Q_OBJECT

public:
    // Created on first use, destroyed with the application object.
    static VariantManager* instance();
    // Destroys the instance; the next instance() starts afresh (tests).
    static void reset();

    ~VariantManager() override;

    // Null until the first identification.
    const FrameVariant* variant() const { return variant_; }

    // A daemon without the property answers with an error line: that frame
    // has no preset buttons, and its users must still hear of it.
    void errorReceived(const QString& path, const QString& line) override;

signals:
    void variantIdentified();

public slots:
    void connectionStateChanged(bool connected);

private:
    VariantManager() = default;
    void handleValue(const QString& path, const QString& value) override;
    void identify(const FrameVariant* variant);

    const FrameVariant* variant_ = nullptr;
};
