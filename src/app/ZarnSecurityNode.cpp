/*
 * Keeps two files of the web server in step with one property and two protocol methods. A new
 * password goes from setUserPassword through modifyPassword into the user file. A new SecureMode
 * value does nothing here until applySettings writes or deletes the snippet and asks systemd for a
 * reload. At start-up init works the other way round and derives SecureMode from the snippet on
 * disk.
 */
#include "app/ZarnSecurityNode.h"

#include "app/ZarnSystemdAccess.h"
#include "objecttree/ArgumentList.h"
#include "objecttree/ObjectMethod.h"
#include "objecttree/PropertyBool.h"
#include "runtime/CpuLog.h"
#include "runtime/Filesystem.h"
#include "runtime/Log.h"
#include "runtime/SettingFile.h"
#include "runtime/SystemRoot.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Read and write for the owner alone, since the file holds the password as it was typed.
constexpr unsigned int kUserFileMode = 0600;
// Readable by everyone: the snippet names the user file but holds no password.
constexpr unsigned int kSecureConfigMode = 0644;

// The web server reads the user file by its path on the device, whatever
// root the daemon itself runs under.
constexpr const char* kSecureConfig =
    "server.modules += (\"mod_authn_file\")\n"
    "auth.backend = \"plain\"\n"
    "auth.backend.plain.userfile = \"/etc/lighttpd/lighttpd-plain.user\"\n"
    "auth.require = ( \"\" => ( \"method\" => \"basic\", \"realm\" => \"embedded web\", "
    "\"require\" => "
    "\"valid-user\" ) )\n";

// Also true for a readable folder, which is why init goes on to load the user file after this
// test.
bool canRead(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

using SecurityMethod = ObjectMethod<ZarnSecurityNode>;

}  // namespace

// Both methods are given a plain pointer to this node, so they can be called only while it lives.
// SecureMode gets its real value in init.
ZarnSecurityNode::ZarnSecurityNode()
    : Bx3Node("SECURITY"), secureMode_(std::make_shared<PropertyBool>("SecureMode"))
{
    auto setPassword = std::make_shared<SecurityMethod>("setUserPassword", this,
                                                        &ZarnSecurityNode::setUserPassword, 1);
    setPassword->setManual("Set the password for http user");
    addMethod(setPassword);
    auto apply = std::make_shared<SecurityMethod>("applySettings", this,
                                                  &ZarnSecurityNode::applySettings, 0);
    apply->setManual("Apply new settings");
    addMethod(apply);
    secureMode_->setManual("[BOOL] Enalbe/Disable Secure Mode");
    addProperty(secureMode_);
}

ZarnSecurityNode::~ZarnSecurityNode() = default;

std::string ZarnSecurityNode::userFilePath()
{
    // The directory constant already ends in a slash, so the joined text is
    // "/etc/lighttpd//lighttpd-plain.user"; a path lookup treats the double slash as one.
    return bxr::SystemRoot::resolve(std::string(kUserFileDirectory) + "/" + kUserFileName);
}

std::string ZarnSecurityNode::secureConfigPath()
{
    return bxr::SystemRoot::resolve(std::string(kSecureConfigDirectory) + "/" + kSecureConfigName);
}

int ZarnSecurityNode::init()
{
    // A user file that exists is the user's choice and is never rewritten.
    const std::string userFile = userFilePath();
    if (!canRead(userFile)) {
        // Without the file no one can log in to the web pages: say why.
        if (modifyPassword(kUserName, factoryDefaultPassword().c_str()) != BX3_OK) {
            CpuLog::getLog()->log(Log::Error, "SW", 0, "Could not write the web user file %s",
                                  userFile.c_str());
        }
    } else if (const auto read = bxr::filesystem::loadFile(userFile); read.hasError()) {
        // A folder opens as the file does, but the web server finds no user
        // in it; it is left for whoever put it there.
        CpuLog::getLog()->log(Log::Error, "SW", 0,
                              "Unusable web user file %s (%s): in secure mode no one can log in",
                              userFile.c_str(), read.error().message().c_str());
    }
    // A plain bool: always taken.
    (void)secureMode_->setValue(canRead(secureConfigPath()));
    return 0;
}

bool ZarnSecurityNode::isAcceptableCredential(const char* text)
{
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    // Read as unsigned, bytes from 0x80 up, as in UTF-8 letters, pass; as negative signed values
    // they would fall below 0x20 and be refused. "a b" passes, because a space is exactly 0x20,
    // while "a:b" stops at the colon.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; ++c) {
        if (*c < 0x20 || *c == 0x7F || *c == ':') {
            return false;
        }
    }
    return true;
}

std::string ZarnSecurityNode::factoryDefaultPassword()
{
    const std::optional<std::string> loaded =
        bxr::SettingFile::load(kFactoryPasswordSetting, "SW", "the built-in password");
    if (!loaded) {
        return kFactoryDefaultPassword;
    }
    // Only the first line counts: "abc\nxyz" gives "abc". Without a line break find returns npos
    // and substr keeps the whole text. A text that starts with a line break gives an empty
    // password, and one with "\r\n" endings keeps the "\r"; the check below refuses both.
    std::string password = loaded->substr(0, loaded->find('\n'));
    if (!isAcceptableCredential(password.c_str())) {
        // The value itself is a secret: only the file is named.
        CpuLog::getLog()->log(Log::Warning, "SW", 0,
                              "Unusable factory web password in %s, using the built-in one",
                              bxr::SystemRoot::resolve(kFactoryPasswordSetting).c_str());
        return kFactoryDefaultPassword;
    }
    return password;
}

Bx3ErrorCodes_t ZarnSecurityNode::modifyPassword(const char* user, const char* password)
{
    // The user name is checked as well, since a colon in it would shift where the password begins.
    if (!isAcceptableCredential(user) || !isAcceptableCredential(password)) {
        return BX3_INVALID_VALUE;
    }
    const std::string line = std::string(user) + ":" + password + "\n";
    // replaceFile returns an error that tests true on failure, so the failure code comes first.
    return bxr::filesystem::replaceFile(userFilePath(), line, kUserFileMode) ? BX3_INTERNAL_ERROR
                                                                             : BX3_OK;
}

Bx3ErrorCodes_t ZarnSecurityNode::setUserPassword(ArgumentList* arguments, char*, unsigned int)
{
    const char* password = arguments != nullptr ? arguments->getElement(0) : nullptr;
    // A missing or empty argument ends here; modifyPassword refuses other unusable texts with the
    // same code. The user name is fixed, so a client can change the password only.
    if (password == nullptr || password[0] == '\0') {
        return BX3_INVALID_VALUE;
    }
    return modifyPassword(kUserName, password);
}

Bx3ErrorCodes_t ZarnSecurityNode::applySettings(ArgumentList*, char*, unsigned int)
{
    const std::string config = secureConfigPath();
    if (!secureMode_->getValue()) {
        // Secure mode is off and there is no snippet to remove: nothing changed on disk, so the
        // server is not reloaded.
        if (access(config.c_str(), F_OK) != 0) {
            return BX3_OK;
        }
        // ENOENT means the snippet vanished after the test above. That is the wanted state, so the
        // reload still follows.
        if (unlink(config.c_str()) != 0 && errno != ENOENT) {
            return BX3_INTERNAL_ERROR;
        }
    } else if (bxr::filesystem::replaceFile(config, kSecureConfig, kSecureConfigMode)) {
        return BX3_INTERNAL_ERROR;
    }
    // Comes last, so that the server finds the snippet already written or removed when it reads
    // its configuration again.
    return ZarnSystemdAccess::reload(kWebServerUnit) ? BX3_OK : BX3_INTERNAL_ERROR;
}
