#pragma once
// Embeds a program file's four version numbers in the file itself, where
// readFileVersion finds them without running the program. Use once, in the
// executable's entry file.

// The stamp is the marker, "A.B.C.D" and the end mark. The marker comes in two
// halves so that the reader can put it together at run time: its own copy then
// never stands in a program file as a marker.
#define ZORVEL_STAMP_MARKER_HEAD "ZORVEL-FILE-"
#define ZORVEL_STAMP_MARKER_TAIL "VERSION="
#define ZORVEL_STAMP_END ";"

#define ZORVEL_STAMP_TEXT_(x) #x
#define ZORVEL_STAMP_TEXT(x) ZORVEL_STAMP_TEXT_(x)
#define ZORVEL_FILE_VERSION_STAMP(major, minor, release, build)                                  \
    extern "C" [[gnu::used, gnu::section(".zorvel_version")]] const char zorvel_file_version[] = \
        ZORVEL_STAMP_MARKER_HEAD ZORVEL_STAMP_MARKER_TAIL ZORVEL_STAMP_TEXT(major) "."             \
        ZORVEL_STAMP_TEXT(minor) "." ZORVEL_STAMP_TEXT(release) "." ZORVEL_STAMP_TEXT(build)      \
        ZORVEL_STAMP_END;
