/*
 * Cuts text at a delimiter and tests which characters a text is made of.
 */
#include "runtime/SplitString.h"

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        // Nothing to cut at; an empty delimiter would match forever.
        if (!text.empty()) {
            pieces.push_back(text);
        }
        return pieces;
    }
    std::string::size_type start = 0;
    for (std::string::size_type found = text.find(delimiter); found != std::string::npos;
         found = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, found - start));
        // Searching resumes after the whole delimiter, so matches do not overlap: "aaa" at "aa"
        // gives "" and "a".
        start = found + delimiter.size();
    }
    if (start < text.size()) {
        pieces.push_back(text.substr(start));
    }
    return pieces;
}

bool isNumericString(const std::string& text)
{
    return containsOnlyCharacters(text, "0123456789");
}

bool containsOnlyCharacters(const std::string& text, const std::string& characters)
{
    // The empty check is needed because find_first_not_of() also returns npos for an empty text.
    return !text.empty() && text.find_first_not_of(characters) == std::string::npos;
}
