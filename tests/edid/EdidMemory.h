#pragma once

// The EDID memory as the daemon sets it up, inside the test: the settings
// database with the EDID tables, /EDID under a root of its own and a
// recording input-port writer that refuses the ports it is told to.
// restart() is a restart of the daemon on the same database.

#include "app/FreshSystemRoot.h"
#include "app/LogCapture.h"
#include "app/SettingsDatabase.h"
#include "edid/DisplayIdDatabaseModel.h"
#include "edid/Edid.h"
#include "edid/EdidDatabaseModel.h"
#include "edid/EdidManagement.h"
#include "edid/EdidStorageWriteInterface.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/DatabaseInitilazier.h"
#include "objecttree/Property.h"
#include "runtime/ErrorCode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace edid_memory {

inline void registerEdidModels()
{
    // As the composition root does; a second registration is refused.
    DatabaseInitilazier::registerModel("EdidDatabaseModel", []() -> Database::Initializer* {
        return EdidDatabaseModel::getInstance();
    });
    DatabaseInitilazier::registerModel("DisplayIdDatabaseModel", []() -> Database::Initializer* {
        return DisplayIdDatabaseModel::getInstance();
    });
}

// Every write it was given, with its first bytes; refuses the listed ports
// with code 2, as the handler does for a port without a board.
class RecordingPortWriter : public EdidStorageWriteInterface
{
public:
    struct Write
    {
        unsigned port;
        std::array<unsigned char, Edid::kSize> image;
    };

    ErrorCode store(unsigned index, const Edid* edid) override
    {
        if (refused.count(index) != 0 || index >= 24) {
            return ErrorCode(2);
        }
        Write write{index, {}};
        edid->copyTo(write.image.data());
        writes.push_back(write);
        return ErrorCode::ok;
    }
    void setCallbackInterface(EdidStorageWriteCallbackInterface*) override {}

    std::vector<unsigned> ports() const
    {
        std::vector<unsigned> list;
        for (const Write& write : writes) {
            list.push_back(write.port);
        }
        return list;
    }

    std::set<unsigned> refused;
    std::vector<Write> writes;
};

class EdidMemory
{
public:
    ~EdidMemory() { stop(); }

    // The set-up of the daemon: construct, hang under the root, init,
    // attach the writer.
    ErrorCode start(bool attachWriter = true)
    {
        database.open();
        root = std::make_shared<Bx3Node>("");
        management = std::make_shared<EdidManagement>(100, 24, 24, zarnFactoryEdidTable,
                                                      zarnFactoryEdidCount, EdidType::F, 48);
        root->addChildNode(management);
        ErrorCode result = management->init(true);
        if (!result.hasError() && attachWriter) {
            management->assignInputPortWriteInterface(&writer).ignoreErrorCheck();
        }
        return result;
    }
    void stop()
    {
        management.reset();
        root.reset();
        database.close();
    }
    ErrorCode restart()
    {
        stop();
        writer.writes.clear();
        return start();
    }

    Bx3ErrorCodes_t call(const char* method, const char* argument)
    {
        char result[256] = {};
        return management->callMethod(method, argument, result, sizeof result);
    }
    Bx3ErrorCodes_t callOn(const std::string& path, const char* method, const std::string& argument)
    {
        Bx3Node* node = find(path);
        char result[256] = {};
        return node != nullptr ? node->callMethod(method, argument.c_str(), result, sizeof result)
                               : BX3_NOT_EXISTS;
    }
    // The value text of a property by its path below /EDID ("U/U1").
    std::string get(const std::string& node, const char* property)
    {
        Bx3Node* found = find(node);
        Property* value = found != nullptr ? found->getProperty(property) : nullptr;
        std::string text;
        if (value != nullptr) {
            EXPECT_EQ(value->getValueText(text), BX3_OK);
        }
        return text;
    }
    Bx3Node* find(const std::string& node)
    {
        std::shared_ptr<Bx3Node> current = management;
        size_t start = 0;
        while (current && start < node.size()) {
            const size_t slash = node.find('/', start);
            const std::string name = node.substr(start, slash - start);
            current = current->getChildNode(name.c_str());
            start = slash == std::string::npos ? node.size() : slash + 1;
        }
        return current.get();
    }
    std::string status() { return get("", "EdidStatus"); }

    // Before the database opens.
    struct Tables
    {
        Tables() { registerEdidModels(); }
    } tables;
    FreshSystemRoot systemRoot;
    SettingsDatabase database;
    RecordingPortWriter writer;
    std::shared_ptr<Bx3Node> root;
    std::shared_ptr<EdidManagement> management;
};

// "F48;F48;...": the id count times.
inline std::string repeated(const std::string& id, unsigned count)
{
    std::string text;
    for (unsigned i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ";") + id;
    }
    return text;
}

inline std::string hex(const unsigned char* data, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

}  // namespace edid_memory
