#pragma once

#include <memory>
#include <string>

class Log;

// Reads a command line of long options ("--name", with or without a
// parameter) against the program's option table and hands out the values
// by option name. Every error ends parse() with one log message.
class ArgumentParser
{
public:
    struct Option
    {
        const char* name;         // without the leading "--"
        const char* usage;        // first column of the help table
        const char* description;  // second column
        bool hasParameter;
        bool required;
    };

    static constexpr const char* kLogTag = "ArgumentParser";

    // The table is not copied and must outlive the parser.
    ArgumentParser(const Option* options, unsigned int count, Log* log);
    virtual ~ArgumentParser();
    ArgumentParser(const ArgumentParser&) = delete;
    ArgumentParser& operator=(const ArgumentParser&) = delete;

    // 0 on success; -1 after an error or after printing the help.
    [[nodiscard]] int parse(int argc, char** argv);

    // The parameter of an option with one, the option's own argument for a
    // flag, null when it was not given. A name outside the table is a
    // programming error and stops the process.
    const char* getValueByName(const std::string& name) const;
    const char* getValue(unsigned int index) const;

    virtual void printHelp(const char* programName);

private:
    // The table index of the option the argument names, kHelp for
    // "--help", kNoOption otherwise.
    static constexpr int kNoOption = -1;
    static constexpr int kHelp = -2;
    int findOption(const char* argument) const;

    const Option* options_;
    unsigned int count_;
    Log* log_;
    std::unique_ptr<const char*[]> values_;
};
