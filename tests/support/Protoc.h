#pragma once

#include "ProgramRun.h"

#include <string>
#include <vector>

// protoc as a peer written elsewhere: it turns the bytes of a message into
// its text form and back, reading the project's own schema files.
class Protoc
{
public:
    // The schema files lie in the import directories (the first one holds
    // those named); every type they define can be decoded and encoded.
    Protoc(std::string program, std::vector<std::string> importDirs,
           std::vector<std::string> files);

    // protoc --decode=<type>: the message's text form.
    ProgramRun decode(const std::string& type, const std::string& bytes) const;
    // protoc --encode=<type>: the message's bytes.
    ProgramRun encode(const std::string& type, const std::string& text) const;

private:
    ProgramRun run(const std::string& mode, const std::string& input) const;

    std::string program_;
    std::vector<std::string> importDirs_;
    std::vector<std::string> files_;
};
