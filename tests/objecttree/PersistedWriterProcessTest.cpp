// Persisted settings as a second process sees them: a value set by one
// process is loaded by the next, and a writer killed in the middle of a
// stream of SETs leaves a database that opens cleanly and holds, for every
// property, the last value it acknowledged or the one in flight, never a
// torn one.
#include "objecttree/Database.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "runtime/SystemRoot.h"

#include "support/SqlProbe.h"
#include "support/TemporaryDirectory.h"
#include "writer/StreamValue.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The writer program with its standard output on a pipe.
class WriterProcess
{
public:
    explicit WriterProcess(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all{PERSISTED_SET_WRITER, bxr::SystemRoot::get()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        for (std::string& argument : all) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);

        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        output_ = fdopen(pipeFds[0], "r");
    }
    ~WriterProcess()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (output_ != nullptr) {
            std::fclose(output_);
        }
    }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // One line of output without its line end; false at the end of output.
    bool readLine(std::string& line)
    {
        char buffer[4096];
        if (output_ == nullptr || std::fgets(buffer, sizeof buffer, output_) == nullptr) {
            return false;
        }
        line = buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        return true;
    }

    std::string readAll()
    {
        std::string all;
        for (std::string line; readLine(line);) {
            all += line;
        }
        return all;
    }

    void killHard() { kill(pid_, SIGKILL); }

    // The raw wait status.
    int wait()
    {
        int status = -1;
        if (pid_ > 0) {
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }

private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

int exitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(PersistedWriterProcessTest, ValueSetByOneProcessIsLoadedByTheNext)
{
    TemporaryDirectory dir;
    const std::string path = dir.file("settings.sqlite3");
    {
        WriterProcess writer({path, "set", "Label", "hello"});
        EXPECT_EQ(0, exitCode(writer.wait()));
    }
    {
        WriterProcess writer({path, "set", "Label", "hello"});  // again: still one row
        EXPECT_EQ(0, exitCode(writer.wait()));
    }
    SqlProbe probe(path);
    EXPECT_EQ((SqlProbe::Rows{{"/P", "Label", "hello"}}),
              probe.query("SELECT nodes.parent || nodes.name, prop, value FROM props "
                          "JOIN nodes ON nodes.id = props.nodeid;"));
    WriterProcess reader({path, "get", "Label"});
    EXPECT_EQ("hello", reader.readAll());
    EXPECT_EQ(0, exitCode(reader.wait()));
}

TEST(PersistedWriterProcessTest, KilledWriterLeavesOldOrNewValueNeverATornOne)
{
    constexpr int kProperties = 4;
    TemporaryDirectory dir;
    const std::string path = dir.file("settings.sqlite3");
    std::map<int, long> acknowledged;

    // Kill at a few different depths; each run starts on what the last one
    // left, so it also has to open a database whose writer died.
    for (int acknowledgements : {40, 137, 301}) {
        SCOPED_TRACE(acknowledgements);
        {
            WriterProcess writer({path, "stream", std::to_string(kProperties)});
            std::string line;
            for (int seen = 0; seen < acknowledgements; ++seen) {
                ASSERT_TRUE(writer.readLine(line)) << "writer stopped early";
                int index = -1;
                long generation = 0;
                ASSERT_EQ(2, std::sscanf(line.c_str(), "%d %ld", &index, &generation)) << line;
                acknowledged[index] = generation;
            }
            writer.killHard();
            const int status = writer.wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }

        Database database;
        ASSERT_EQ(0, database.open(path.c_str(), false, nullptr, false));
        PropertyDatabaseModel* model = PropertyDatabaseModel::getInstance();
        ASSERT_EQ(0, model->init(&database));
        const unsigned int node = model->getNodeId("/P");
        ASSERT_NE(0u, node);
        for (int i = 0; i < kProperties; ++i) {
            SCOPED_TRACE(i);
            char buffer[2048];
            ASSERT_EQ(
                1, model->getValue(node, ("V" + std::to_string(i)).c_str(), buffer, sizeof buffer));
            const StreamValue::Parsed stored = StreamValue::parse(buffer);
            ASSERT_TRUE(stored.valid) << std::string(buffer).substr(0, 40);
            EXPECT_EQ(i, stored.index);
            // What a SET acknowledged is there; at most the one in flight
            // went further.
            EXPECT_GE(stored.generation, acknowledged[i]);
            EXPECT_LE(stored.generation, acknowledged[i] + 1);
        }
        delete model;

        SqlProbe probe(path);
        EXPECT_EQ("ok", probe.scalar("PRAGMA integrity_check;"));
        EXPECT_EQ(std::to_string(kProperties), probe.scalar("SELECT COUNT(*) FROM props;"));
    }
}
