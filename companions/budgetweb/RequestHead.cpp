/*
 * Sorts the bytes of a request received so far into Incomplete, Ready or Refused with an HTTP
 * status. inspect reads the request line, then each header line up to the first empty one. It uses
 * sameName to match field names without regard to case, and trimmed to strip blanks and the CR of
 * a CR LF ending. The size limits are checked both while the head is still open and after it ends,
 * so an oversized head is refused without waiting for its end. On Ready, received may have been
 * edited in place.
 */
#include "RequestHead.h"

#include <string_view>

namespace RequestHead {

namespace {
// Only ASCII A to Z are folded, so callers must pass the wanted name in lower case.
bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

Verdict inspect(std::string &received, std::size_t maxBody)
{
    Verdict v;
    const std::size_t lineEnd = received.find('\n');
    if (lineEnd == std::string::npos) {
        // With no line end yet the verdict stays Incomplete, unless more than MaxRequestLine bytes
        // have already come without one.
        if (received.size() > MaxRequestLine) v.kind = Verdict::Refused, v.status = 414;
        return v;
    }
    const std::string_view line = trimmed(std::string_view(received).substr(0, lineEnd));
    const std::size_t space = line.find(' ');
    // Method and path are filled in before the length check, so a 414 can still be logged with
    // them; a line with no space becomes all method.
    v.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos) {
        std::string_view target = line.substr(space + 1);
        target = target.substr(0, target.find(' '));
        v.path = std::string(target.substr(0, target.find('?')));
    }
    if (lineEnd > MaxRequestLine) {
        v.kind = Verdict::Refused, v.status = 414;
        return v;
    }

    // The head ends at the first empty line (CR LF, or a bare LF, which the library takes too).
    std::size_t headEnd = std::string::npos, pos = lineEnd + 1;
    bool hasLength = false, hasEncoding = false, badLength = false;
    unsigned long long length = 0;
    while (true) {
        const std::size_t next = received.find('\n', pos);
        if (next == std::string::npos) break;
        const std::string_view field = trimmed(std::string_view(received).substr(pos, next - pos));
        if (field.empty()) {
            // headEnd is the start of the empty line, which is where an added field has to go.
            headEnd = pos;
            break;
        }
        const std::size_t colon = field.find(':');
        const std::string_view name = field.substr(0, colon);
        const std::string_view value = colon == std::string_view::npos ? std::string_view{} : trimmed(field.substr(colon + 1));
        if (sameName(name, "content-length")) {
            // A repeated, empty or over 18 digit value is bad; 18 digits stay below 10^18, so the
            // sum below cannot overflow unsigned long long.
            badLength = badLength || hasLength || value.empty() || value.size() > 18;
            hasLength = true;
            for (char c : value) {
                if (c < '0' || c > '9') badLength = true;
                else length = length * 10 + static_cast<unsigned>(c - '0');
            }
        } else if (sameName(name, "transfer-encoding")) {
            hasEncoding = true;
        }
        pos = next + 1;
    }
    if (headEnd == std::string::npos) {
        if (received.size() > MaxHead) v.kind = Verdict::Refused, v.status = 431;
        return v;
    }
    // The checks run in this order, so a head over MaxHead gets 431 even when its length is also
    // bad.
    if (headEnd > MaxHead) v.kind = Verdict::Refused, v.status = 431;
    else if (badLength) v.kind = Verdict::Refused, v.status = 400;
    else if (hasEncoding) v.kind = Verdict::Refused, v.status = 411;
    else if (hasLength && length > maxBody) v.kind = Verdict::Refused, v.status = 413;
    else v.kind = Verdict::Ready;
    if (v.kind == Verdict::Ready && !hasLength
        && (v.method == "POST" || v.method == "PUT" || v.method == "PATCH"))
        received.insert(headEnd, "Content-Length: 0\r\n");
    return v;
}

}  // namespace RequestHead
