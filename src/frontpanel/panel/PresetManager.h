#pragma once

#include "frontpanel/protocol/Bx3Sink.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The panel's one view of the daemon's presets (the children of
// /MEDIA/PRESET): it follows the node from each identification of the
// frame variant to the loss of the connection, tells the preset lists of
// every preset that comes and goes, maps the presets named "Button<N>" to
// the preset buttons and sends the create, load and save calls.
//
// A name is put into a request only when it holds nothing that would
// change what the request says (see isSafeName); an unsafe one is listed
// like any other, but every call with it is refused and logged.
class PresetManager : public QObject, public Bx3Sink
{
    Q_OBJECT

public:
    static constexpr const char* kPresetNode = "/MEDIA/PRESET";
    static constexpr const char* kButtonNamePattern = "Button[0-9]+";
    static constexpr const char* kButtonNameFormat = "Button%1";
    // The layers every preset made on the panel holds.
    static constexpr const char* kPresetLayers = ",AUDIO,VIDEO";

    // Created on first use, with no parent.
    static PresetManager* instance();
    // Deletes the instance; the next instance() starts with no buttons.
    static void destroyInstance();
    // 0 until a frame variant is identified, then its preset button count.
    static quint8 presetButtonTotal();

    // Neither a control character nor a blank nor one of ( ) : . # % \ ,
    // / { }: the characters that end or split a path, a method name, its
    // parameters or the request line.
    static bool isSafeName(const QString& name);

    ~PresetManager() override;

    QString presetForButton(int button) const;
    bool buttonPresetExists(int button) const;
    bool presetExists(const QString& name) const;
    int buttonForPreset(const QString& name) const;

    void nodeReceived(const QString& path) override;
    void childAdded(const QString& parent, const QString& child) override;
    void childRemoved(const QString& parent, const QString& child) override;

signals:
    void onPresetAdded(QString presetName);
    void onPresetRemoved(QString presetName);

public slots:
    void connectionStateChanged(bool connected);
    void loadPresetByButtonNum(int buttonNum);
    void createPresetByButtonNum(int buttonNum);
    // The preset button's save: into its preset when that exists, which the
    // daemon's create would refuse, else a new one under the button's name.
    void savePresetByButtonNum(int buttonNum);
    void loadPresetByName(const QString& name);
    void createPresetByName(const QString& name);
    void savePresetByName(const QString& name);

private slots:
    void variantIdentified();

private:
    PresetManager();
    bool isButton(int button) const;
    void addPreset(const QString& name);
    void assignButton(const QString& name);
    // One CALL of the method path made from the pattern and the name.
    void callWithName(const char* pathPattern, const QString& name, const QString& parameters);

    QVector<QString> buttonPresets_;
    QSet<QString> presets_;
};
