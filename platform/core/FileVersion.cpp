/*
 * Converts four-number versions to and from dotted text and finds one stamped inside a program
 * file's bytes. readFileVersion maps the whole file, searches it for the marker joined from its
 * two halves, and hands the text up to the end mark to parseVersion. ReadVersionString first
 * locates the file by name and then formats what was found.
 */
#include "FileVersion.h"

#include "FileVersionStamp.h"
#include "ProgramLookup.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

namespace {
// "65535.65535.65535.65535": the longest text a stamp's numbers can take.
constexpr qsizetype LongestVersionText = 4 * 5 + 3;
}

std::optional<FileVersion> parseVersion(QStringView text)
{
    // Split keeps empty pieces, so "1..2.3" still has four parts and its empty one is rejected
    // below.
    const QList<QStringView> parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    FileVersion version{};
    for (int i = 0; i < 4; ++i) {
        const QStringView part = parts[i];
        if (part.isEmpty() || part.size() > 5)
            return std::nullopt;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        // Five digits can still exceed 16 bits: 99999 passes the length check but fails here.
        const uint value = part.toUInt();
        if (value > 0xFFFF)
            return std::nullopt;
        version[i] = std::uint16_t(value);
    }
    return version;
}

QString versionText(const FileVersion &version, int parts)
{
    QStringList numbers;
    for (int i = 0; i < parts && i < 4; ++i)
        numbers << QString::number(version[i]);
    return numbers.join(QLatin1Char('.'));
}

std::optional<FileVersion> readFileVersion(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return std::nullopt;
    const uchar *mapped = file.map(0, file.size());
    if (!mapped)
        return std::nullopt;
    const QByteArray marker = QByteArray(ZORVEL_STAMP_MARKER_HEAD) + QByteArray(ZORVEL_STAMP_MARKER_TAIL);
    const QByteArrayView data(reinterpret_cast<const char *>(mapped), file.size());
    std::optional<FileVersion> found;
    // Each match is tried in turn until one parses, so a marker followed by other bytes does not
    // end the search.
    for (qsizetype at = data.indexOf(marker); at >= 0 && !found; at = data.indexOf(marker, at + 1)) {
        const QByteArrayView rest = data.sliced(at + marker.size());
        // Only LongestVersionText + 1, that is 24 bytes past the marker, are searched for the end
        // mark, so a distant ';' is never taken as the end of a stamp.
        const qsizetype end = rest.first(qMin(rest.size(), LongestVersionText + 1)).indexOf(ZORVEL_STAMP_END[0]);
        if (end >= 0)
            found = parseVersion(QString::fromLatin1(rest.first(end)));
    }
    file.unmap(const_cast<uchar *>(mapped));
    return found;
}

QString ReadVersionString(const QString &fileName, const char *format)
{
    const std::optional<FileVersion> version = readFileVersion(locateProgramFile(fileName, false));
    if (!version)
        return {};
    const FileVersion &v = *version;
    return QString::asprintf(format, int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}
