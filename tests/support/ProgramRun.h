#pragma once

#include <string>
#include <vector>

// One run of a program written elsewhere, fed on its standard input.
struct ProgramRun
{
    bool started = false;
    // As waitpid gives it.
    int status = -1;
    std::string output;

    bool succeeded() const;
};

// Runs argv[0] (looked up on PATH) with the arguments, writes the input to
// its standard input, closes it and collects its standard output until it
// ends. A program still running after the patience is killed.
ProgramRun runProgram(const std::vector<std::string>& argv, const std::string& input,
                      int patienceMs = 60000);
