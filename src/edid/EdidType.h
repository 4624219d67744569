#pragma once

// The four kinds of EDID memory and their letters: F factory, D dynamic
// (learned from the sinks), U user, E emulated (what each input port
// presents). X stands for no kind.
class EdidType
{
public:
    enum Type : unsigned char { F = 0, D = 1, U = 2, E = 3, X = 4 };

    EdidType() = delete;

    // 'X' for X and any other value.
    static char getCharByType(Type type);
    // "X" for X and any other value.
    static const char* getNameByType(Type type);
    // Either case; X for any other character.
    static Type getTypeByChar(char letter);
    // An id at text: a letter of a kind and its number counted from 1 (F48),
    // the number decimal without sign or blanks. Sets the kind and the
    // 0-based index (number 0 gives an index no store has) and returns where
    // the id ends; null, with the outputs untouched, when there is none.
    static const char* parseId(const char* text, Type* type, unsigned* index);
};
