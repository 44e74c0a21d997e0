/*
 * Shows three numbers unless both share A.B.C and differ in the fourth.
 */
#include "Version.h"

QString shownVersion(const FileVersion &version, const FileVersion &other)
{
    const bool sameRelease = version[0] == other[0] && version[1] == other[1] && version[2] == other[2];
    return versionText(version, sameRelease && version[3] != other[3] ? 4 : 3);
}
