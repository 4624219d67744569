#pragma once

#include <cstdio>
#include <string>

// The texts the writer stream stores: "<generation>:<index>:" followed by a
// run of one letter that depends on both, long enough to span several
// database pages. A text cut or mixed from two writes fails to parse.
struct StreamValue
{
    static constexpr unsigned int kFillLength = 1500;
    static constexpr unsigned int kMaxLength = 2000;

    struct Parsed
    {
        bool valid = false;
        long generation = 0;
        int index = -1;
    };

    static char fill(long generation, int index)
    {
        return static_cast<char>('a' + (generation + index) % 26);
    }

    static std::string make(long generation, int index)
    {
        return std::to_string(generation) + ":" + std::to_string(index) + ":" +
               std::string(kFillLength, fill(generation, index));
    }

    static Parsed parse(const std::string& text)
    {
        Parsed parsed;
        long generation = 0;
        int index = 0;
        int consumed = 0;
        if (std::sscanf(text.c_str(), "%ld:%d:%n", &generation, &index, &consumed) != 2 ||
            consumed == 0) {
            return parsed;
        }
        parsed.valid = text == make(generation, index);
        parsed.generation = generation;
        parsed.index = index;
        return parsed;
    }
};
