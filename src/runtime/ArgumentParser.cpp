/*
 * Matches a command line against an option table and keeps one pointer per table entry, null while
 * the option has not been given. parse() has to run before the getters are of use; it stops at the
 * first error or at the help option and looks for missing options once the whole line is read.
 * Values point into argv and are not copied, so argv must stay valid as long as they are used.
 */
#include "runtime/ArgumentParser.h"

#include "runtime/Log.h"
#include "runtime/OsSystem.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const kHelpOption = "--help";
const char* const kHelpLineFormat = "%-40s%s\n";
}  // namespace

// The empty parentheses after the array set each value to null, which parse() and the getters take
// as "not given".
ArgumentParser::ArgumentParser(const Option* options, unsigned int count, Log* log)
    : options_(options), count_(count), log_(log), values_(new const char*[count]())
{}

ArgumentParser::~ArgumentParser() = default;

int ArgumentParser::findOption(const char* argument) const
{
    if (strlen(argument) <= 1 || strncmp(argument, "--", 2) != 0) {
        return kNoOption;
    }
    // Tested before the table, so an entry named "help" would never be found.
    if (strcmp(argument, kHelpOption) == 0) {
        return kHelp;
    }
    for (unsigned int i = 0; i < count_; ++i) {
        if (strcmp(argument + 2, options_[i].name) == 0) {
            return static_cast<int>(i);
        }
    }
    return kNoOption;
}

int ArgumentParser::parse(int argc, char** argv)
{
    for (int position = 1; position < argc; ++position) {
        const char* argument = argv[position];
        int index = findOption(argument);
        if (index == kNoOption) {
            log_->log(Log::Error, kLogTag, static_cast<unsigned int>(position),
                      "Invalid argument: %s", argument);
            return -1;
        }
        if (index == kHelp) {
            printHelp(argv[0]);
            return -1;
        }
        // A repeated option overwrites its slot: after "--a 1 --a 2" the value is "2".
        const auto slot = static_cast<unsigned int>(index);
        const Option& option = options_[slot];
        if (!option.hasParameter) {
            values_[slot] = argument;
            continue;
        }
        if (position + 1 >= argc) {
            log_->log(Log::Error, kLogTag, slot, "--%s needs a parameter", option.name);
            return -1;
        }
        // The next argument is the value even when it looks like an option.
        values_[slot] = argv[++position];
    }
    // Reached only when no help was asked for, so "--help" works without the required options.
    for (unsigned int i = 0; i < count_; ++i) {
        if (options_[i].required && values_[i] == nullptr) {
            log_->log(Log::Error, kLogTag, i, "Missing option: %s", options_[i].usage);
            return -1;
        }
    }
    return 0;
}

const char* ArgumentParser::getValueByName(const std::string& name) const
{
    for (unsigned int i = 0; i < count_; ++i) {
        if (name == options_[i].name) {
            return values_[i];
        }
    }
    Os::System::error("Unknown command line argument requested!");
}

const char* ArgumentParser::getValue(unsigned int index) const
{
    return index < count_ ? values_[index] : nullptr;
}

void ArgumentParser::printHelp(const char* programName)
{
    printf("Usage: %s [OPTIONS]\n\n", programName);
    printf(kHelpLineFormat, "Option", "Description");
    printf(kHelpLineFormat, kHelpOption, "Show this message");
    for (unsigned int i = 0; i < count_; ++i) {
        printf(kHelpLineFormat, options_[i].usage, options_[i].description);
    }
    fflush(stdout);
}
