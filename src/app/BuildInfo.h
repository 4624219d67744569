#pragma once

// What the build system recorded about this program (a generated source).
struct BuildInfo
{
    // The commit the program was built from: 40 lower-case hex digits
    // (zeros when the tree is not a git checkout).
    static const char* const gitHash;
    // In the date command's default form, UTC: "Wed Feb  5 15:21:16 UTC 2025".
    static const char* const buildTime;
};
