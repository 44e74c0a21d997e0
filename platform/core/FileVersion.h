#pragma once
// The version of a program file: stamped into the file (FileVersionStamp.h),
// written and read as "A.B.C.D". The bar shows its own in its name label; the
// updater compares the installed bar's with the newest release's.
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

// Major, minor, release, build.
using FileVersion = std::array<std::uint16_t, 4>;

// "A.B.C.D", each number one to five ASCII digits worth 0 to 65535, nothing
// around it; nothing otherwise.
std::optional<FileVersion> parseVersion(QStringView text);

// The first `parts` numbers joined with dots: 3 gives "A.B.C", as the bar shows it.
QString versionText(const FileVersion &version, int parts = 4);

// Reads the stamp from the file at path; nothing when the file is missing or has none.
std::optional<FileVersion> readFileVersion(const QString &path);

// Formats the version stamped into the named program file (found the way the
// desktop finds a program) with four int arguments; empty when it has none.
QString ReadVersionString(const QString &fileName, const char *format);
