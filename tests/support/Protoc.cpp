/*
 * Builds a protoc command line from the stored paths and passes the message through runProgram,
 * one new process per call with the default patience.
 */
#include "Protoc.h"

#include <utility>

Protoc::Protoc(std::string program, std::vector<std::string> importDirs,
               std::vector<std::string> files)
    : program_(std::move(program)), importDirs_(std::move(importDirs)), files_(std::move(files))
{}

ProgramRun Protoc::decode(const std::string& type, const std::string& bytes) const
{
    return run("--decode=" + type, bytes);
}

ProgramRun Protoc::encode(const std::string& type, const std::string& text) const
{
    return run("--encode=" + type, text);
}

ProgramRun Protoc::run(const std::string& mode, const std::string& input) const
{
    std::vector<std::string> argv{program_, mode};
    for (const std::string& dir : importDirs_) {
        argv.push_back("-I" + dir);
    }
    for (const std::string& file : files_) {
        // With directories {"a", "b"} and file "m.proto" the arguments end in -Ia -Ib a/m.proto;
        // without directories the name goes unchanged.
        argv.push_back(importDirs_.empty() ? file : importDirs_.front() + "/" + file);
    }
    return runProgram(argv, input);
}
