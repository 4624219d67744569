#pragma once

#include "app/ZarnSystemdAccess.h"
#include "daemon/ApplicationBase.h"

#include <cstdio>
#include <memory>

class ArgumentParser;
class BxrBonjourLinux;
class Bx3Node;
class DateTimeNode;
class LogSettingsNode;
class ZarnHealthNode;

// What every build does first at set-up and start and last at stop: the
// database, the node skeleton, the NETWORK node, the date and time and log
// settings nodes, and the common threads.
class ApplicationCommon : public ApplicationBase
{
public:
    static constexpr const char* kRtcDevice = "/dev/rtc0";
    // Tells the controller's network set-up that the settings are gone.
    static constexpr const char* kNoIpSetMarker = "/mnt/config/noipset";
    static constexpr const char* kFactoryDefaultTarget = "factorydefault.target";

    // The parser is not owned and outlives the application.
    explicit ApplicationCommon(ArgumentParser* parser);
    ~ApplicationCommon() override;

    // 0, or -1 after a boot failure (logged "BOOT: ...").
    [[nodiscard]] int setup() override;
    void start() override;
    // Harmless when called again or before start.
    void stop() override;
    void cleanup() override {}

    // One key of standard input, for the main loop's console: whether a key
    // is waiting (without blocking or consuming it), and the next key. The
    // terminal's attributes and the descriptor's flags are as before
    // afterwards; end of input counts as no key.
    static bool _kbhit(FILE* in = stdin);
    static int _getch(FILE* in = stdin);

protected:
    // The value of an option, null when it was not given.
    const char* option(const char* name) const;
    // The DNS-SD publication on "usrif" with the controller's identity
    // record; after the identity is read. Deleting it stops avahi's thread.
    void initMdnsPublication();
    void deleteMdnsPublication();
    // /HEALTH, made with the skeleton; its thread "Health" is started last
    // and stopped first by the frames that aggregate health.
    const std::shared_ptr<ZarnHealthNode>& getHealthNode() const { return healthNode_; }
    void startHealthThread();
    void stopHealthThread();

private:
    void eraseSettingsOnNextBoot();

    ArgumentParser* parser_;
    // The factory-default request of a failed boot: not waited for, as the
    // process ends right after it.
    SystemdCommand factoryDefault_;
    std::shared_ptr<ZarnHealthNode> healthNode_;
    std::shared_ptr<DateTimeNode> dateTime_;
    std::shared_ptr<LogSettingsNode> logSettings_;
    std::unique_ptr<BxrBonjourLinux> mdns_;
    bool setupRan_ = false;
    bool skeletonBuilt_ = false;
    bool networkInitialised_ = false;
    bool protocolInitialised_ = false;
};
