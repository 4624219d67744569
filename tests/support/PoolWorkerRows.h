#pragma once

#include <string>

// How many rows of a printed thread table are thread-pool workers
// ("C0x...-<index>").
inline int poolWorkerRows(const std::string& table)
{
    int rows = 0;
    for (std::string::size_type at = table.find("\nC0x"); at != std::string::npos;
         at = table.find("\nC0x", at + 1)) {
        ++rows;
    }
    return rows;
}
