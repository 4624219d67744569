#pragma once

#include "objecttree/Bx3Node.h"

#include <memory>
#include <string>

class ArgumentList;
class PropertyBool;

// /SECURITY: the password of the web interface's one user and the secure
// mode, in which the web server asks for it. The node writes the web
// server's user file and its authentication snippet and has systemd reload
// the server; the daemon itself checks no web password.
class ZarnSecurityNode : public Bx3Node
{
public:
    static constexpr const char* kUserName = "operator";
    static constexpr const char* kUserFileDirectory = "/etc/lighttpd/";
    static constexpr const char* kUserFileName = "lighttpd-plain.user";
    static constexpr const char* kSecureConfigDirectory = "/etc/lighttpd/lighttpd.conf.d";
    static constexpr const char* kSecureConfigName = "secure.conf";
    static constexpr const char* kWebServerUnit = "lighttpd";

    // The password written when no user file exists. The installation's
    // setting file overrides it; this is the value it ships with.
    static constexpr const char* kFactoryDefaultPassword = "zarn-web";
    static constexpr const char* kFactoryPasswordSetting = "/etc/zarn/factory-web-password";

    ZarnSecurityNode();
    ~ZarnSecurityNode() override;

    // Writes the user file with the factory-default password when there is
    // none, and reads the secure mode from the presence of the snippet. A
    // user file that opens but cannot be read (a folder) is logged and left.
    // Always 0: a failure leaves the node usable.
    int init();

    // Replaces the user file with the one line "<user>:<password>" (mode
    // 0600). 4 when either text could change the file's meaning, 10 when the
    // file cannot be written.
    [[nodiscard]] Bx3ErrorCodes_t modifyPassword(const char* user, const char* password);

    // Neither empty nor holding a control character or ":", each of which
    // would add a line or a field to the user file.
    static bool isAcceptableCredential(const char* text);
    // The installation's factory-default password, or the built-in one when
    // the setting is missing or unusable (logged, naming the file).
    static std::string factoryDefaultPassword();

    // The two files under the system root.
    static std::string userFilePath();
    static std::string secureConfigPath();

private:
    [[nodiscard]] Bx3ErrorCodes_t setUserPassword(ArgumentList* arguments, char* result,
                                                  unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t applySettings(ArgumentList* arguments, char* result,
                                                unsigned int size);

    std::shared_ptr<PropertyBool> secureMode_;
};
