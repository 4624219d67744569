#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The seeds and kept inputs of a fuzz target, for their replay in every
// ordinary run: each file of the directories (missing ones are skipped) as
// its path and its bytes.
inline std::vector<std::pair<std::string, std::string>> readFuzzInputs(
    std::initializer_list<const char*> directories)
{
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const char* directory : directories) {
        if (!std::filesystem::exists(directory)) {
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(entry.path().string(),
                                std::string((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>()));
        }
    }
    return inputs;
}
