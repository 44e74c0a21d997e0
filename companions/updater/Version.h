#pragma once
// Versions as the updater shows them; reading and writing "A.B.C.D" is the
// version stamp's own (FileVersion.h).
#include "FileVersion.h"

#include <QString>

// How a version is shown to the user: "A.B.C", or all four numbers when `other`
// differs from it only in the build number (otherwise the two would read alike).
QString shownVersion(const FileVersion &version, const FileVersion &other);
