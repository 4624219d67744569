#pragma once

#include "objecttree/Database.h"
#include "runtime/ErrorCode.h"

#include <memory>
#include <vector>

class Log;

// Opens the daemon's one database and initialises every registered table
// model on it, once, during start-up.
//
// The registry starts with "PropertyDatabaseModel" (tables `nodes` and
// `props`). Models of higher layers cannot be named here; the composition
// root registers them before init, in this order:
//   "IoNamesDatabaseModel", "IoSettingsDatabaseModel" (routing),
//   "EdidDatabaseModel", "DisplayIdDatabaseModel" (EDID),
//   "CrosspointDatabaseModel" (routing).
// Each entry holds the model's getInstance, so a model exists from the
// moment init fetches it; the bootstrap deletes the models it fetched.
class DatabaseInitilazier
{
public:
    using ModelGetter = Database::Initializer* (*)();
    struct ModelEntry
    {
        const char* name;
        ModelGetter getModel;
    };

    // 0 on success, 1 when the path is missing, the database cannot be
    // opened, it fails SQLite's integrity check or a model fails. An empty
    // file starts as a new database, with a Warning line. A second call
    // stops the process.
    [[nodiscard]] static ErrorCode init(const char* path, bool withSqliteLog);
    // Stops the process when init has not run.
    static DatabaseInitilazier* getInstance();
    // Shutdown, and a clean start for tests: deletes the models, then the
    // database, and forgets the instance.
    static void destroyInstance();

    // Appends a model behind those already registered; false when the name
    // is taken (the first registration stands).
    static bool registerModel(const char* name, ModelGetter getModel);
    static const std::vector<ModelEntry>& getDatabaseModels();

    // Writes SQLite's own error log to standard error.
    static void databaseLogger(void* context, int code, const char* message);

    explicit DatabaseInitilazier(const char* path);
    virtual ~DatabaseInitilazier();

    DatabaseInitilazier(const DatabaseInitilazier&) = delete;
    DatabaseInitilazier& operator=(const DatabaseInitilazier&) = delete;

    Database* getDatabase() const { return database_.get(); }
    // 0 when SQLite's integrity check finds the open database sound (every
    // page, and every index against its table); 1, with an Error line
    // holding SQLite's first finding, else.
    [[nodiscard]] ErrorCode checkIntegrity();
    [[nodiscard]] ErrorCode initDatabaseModels();

private:
    static DatabaseInitilazier* instance;
    static std::vector<ModelEntry>& databaseModels();

    Log* log_;
    std::unique_ptr<Database> database_;
    // Fetched from the registry by initDatabaseModels, deleted before the
    // database so that no statement is left open on the connection.
    std::vector<Database::Initializer*> models_;
};
