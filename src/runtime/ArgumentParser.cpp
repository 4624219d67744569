#include "runtime/ArgumentParser.h"

#include "runtime/Log.h"
#include "runtime/OsSystem.h"

#include <cstdio>
#include <cstring>

namespace {
const char* const kHelpOption = "--help";
const char* const kHelpLineFormat = "%-40s%s\n";
}  // namespace

ArgumentParser::ArgumentParser(const Option* options, unsigned int count, Log* log)
    : m_options(options), m_count(count), m_log(log), m_values(new const char*[count]())
{}

ArgumentParser::~ArgumentParser() = default;

int ArgumentParser::findOption(const char* argument) const
{
    if (strlen(argument) <= 1 || strncmp(argument, "--", 2) != 0) {
        return kNoOption;
    }
    if (strcmp(argument, kHelpOption) == 0) {
        return kHelp;
    }
    for (unsigned int i = 0; i < m_count; ++i) {
        if (strcmp(argument + 2, m_options[i].name) == 0) {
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
            m_log->log(Log::Error, kLogTag, static_cast<unsigned int>(position),
                       "Invalid argument: %s", argument);
            return -1;
        }
        if (index == kHelp) {
            printHelp(argv[0]);
            return -1;
        }
        const auto slot = static_cast<unsigned int>(index);
        const Option& option = m_options[slot];
        if (!option.hasParameter) {
            m_values[slot] = argument;
            continue;
        }
        if (position + 1 >= argc) {
            m_log->log(Log::Error, kLogTag, slot, "--%s needs a parameter", option.name);
            return -1;
        }
        // The next argument is the value even when it looks like an option.
        m_values[slot] = argv[++position];
    }
    for (unsigned int i = 0; i < m_count; ++i) {
        if (m_options[i].required && m_values[i] == nullptr) {
            m_log->log(Log::Error, kLogTag, i, "Missing option: %s", m_options[i].usage);
            return -1;
        }
    }
    return 0;
}

const char* ArgumentParser::getValueByName(const std::string& name) const
{
    for (unsigned int i = 0; i < m_count; ++i) {
        if (name == m_options[i].name) {
            return m_values[i];
        }
    }
    Os::System::error("Unknown command line argument requested!");
}

const char* ArgumentParser::getValue(unsigned int index) const
{
    return index < m_count ? m_values[index] : nullptr;
}

void ArgumentParser::printHelp(const char* programName)
{
    printf("Usage: %s [OPTIONS]\n\n", programName);
    printf(kHelpLineFormat, "Option", "Description");
    printf(kHelpLineFormat, kHelpOption, "Show this message");
    for (unsigned int i = 0; i < m_count; ++i) {
        printf(kHelpLineFormat, m_options[i].usage, m_options[i].description);
    }
    fflush(stdout);
}
