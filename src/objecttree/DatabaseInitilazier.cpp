#include "objecttree/DatabaseInitilazier.h"

#include "objecttree/PropertyDatabaseModel.h"
#include "runtime/Log.h"
#include "runtime/LogPool.h"
#include "runtime/OsSystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

DatabaseInitilazier* DatabaseInitilazier::instance = nullptr;

namespace {
constexpr unsigned int kLocal0Facility = 128;

Database::Initializer* propertyModel()
{
    return PropertyDatabaseModel::getInstance();
}

// SQLite heads a b-tree's findings with "*** in database main ***" on a line
// of its own, and a log line ends at its first line break: the finding goes
// on the one line instead.
std::string findingOnOneLine(const char* verdict)
{
    static const std::string kHeading = "*** in database main ***\n";
    std::string finding(verdict);
    if (finding.compare(0, kHeading.size(), kHeading) == 0) {
        finding.erase(0, kHeading.size());
    }
    std::replace(finding.begin(), finding.end(), '\n', ' ');
    return finding;
}
}  // namespace

std::vector<DatabaseInitilazier::ModelEntry>& DatabaseInitilazier::databaseModels()
{
    static std::vector<ModelEntry> models{{"PropertyDatabaseModel", &propertyModel}};
    return models;
}

const std::vector<DatabaseInitilazier::ModelEntry>& DatabaseInitilazier::getDatabaseModels()
{
    return databaseModels();
}

bool DatabaseInitilazier::registerModel(const char* name, ModelGetter getModel)
{
    if (name == nullptr || getModel == nullptr) {
        return false;
    }
    for (const ModelEntry& entry : databaseModels()) {
        if (std::strcmp(entry.name, name) == 0) {
            return false;
        }
    }
    databaseModels().push_back({name, getModel});
    return true;
}

ErrorCode DatabaseInitilazier::init(const char* path, bool withSqliteLog)
{
    Os::System::verify(instance == nullptr, "DatabaseInitilazier already initialized!");
    instance = new DatabaseInitilazier(path);
    instance->database_ = std::make_unique<Database>();

    // Without a path SQLite would open a temporary database and every
    // setting made while running would be gone at the next start.
    if (path == nullptr || path[0] == '\0') {
        instance->log_->log(Log::Error, "Database", 0, "No database path given.");
        return ErrorCode(1);
    }
    // SQLite takes an empty file for a new database, as it takes a missing
    // one; an empty file where settings were kept is worth a line.
    struct stat info;
    const bool emptyFile = ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
    if (instance->database_->open(path, false, withSqliteLog ? &databaseLogger : nullptr, false) !=
        0) {
        instance->log_->log(Log::Error, "Database", 0, "Opening database failed.");
        return ErrorCode(1);
    }
    if (emptyFile) {
        instance->log_->log(Log::Warning, "Database", 0,
                            "Database file %s is empty: starting a new database.", path);
    }
    if (instance->checkIntegrity().hasError()) {
        return ErrorCode(1);
    }
    return instance->initDatabaseModels();
}

DatabaseInitilazier* DatabaseInitilazier::getInstance()
{
    Os::System::verify(instance != nullptr, "DatabaseInitilazier must be initialized first!");
    return instance;
}

void DatabaseInitilazier::destroyInstance()
{
    delete instance;
}

void DatabaseInitilazier::databaseLogger(void*, int code, const char* message)
{
    std::fprintf(stderr, "(%d) %s\n\r", code, message);
}

DatabaseInitilazier::DatabaseInitilazier(const char*)
    : log_(LogPool::getInstance()->getLog("DatabaseInitilazier", kLocal0Facility))
{}

DatabaseInitilazier::~DatabaseInitilazier()
{
    LogPool::getInstance()->removeLog(log_);
    delete log_;
    for (Database::Initializer* model : models_) {
        delete model;
    }
    models_.clear();
    database_.reset();
    if (instance == this) {
        instance = nullptr;
    }
}

ErrorCode DatabaseInitilazier::checkIntegrity()
{
    // A damaged page opens and passes the pragmas; only reading the pages
    // finds it. The full check also compares every index with its table: a
    // key damaged in an index alone would hide a stored row from its lookup,
    // and the next store would add a second row for the same key. The first
    // fault is enough to refuse the file.
    Database::Statement check;
    const char* verdict = nullptr;
    if (check.prepare(database_.get(), "PRAGMA integrity_check(1);") == 0 &&
        check.executeStep() == 1) {
        verdict = check.getColumnString(0);
    }
    if (verdict != nullptr && std::strcmp(verdict, "ok") == 0) {
        return ErrorCode(0);
    }
    log_->log(
        Log::Error, "Database", 0, "Database integrity check failed: %s",
        findingOnOneLine(verdict != nullptr ? verdict : database_->getLastErrorMessage()).c_str());
    return ErrorCode(1);
}

ErrorCode DatabaseInitilazier::initDatabaseModels()
{
    if (models_.empty()) {
        for (const ModelEntry& entry : databaseModels()) {
            models_.push_back(entry.getModel());
        }
    }
    const std::vector<ModelEntry>& entries = databaseModels();
    for (size_t i = 0; i < models_.size(); ++i) {
        if (models_[i]->init(database_.get()) < 0) {
            log_->log(Log::Error, "Database", 0, "%s initialization failed.", entries[i].name);
            return ErrorCode(1);
        }
    }
    return ErrorCode(0);
}
