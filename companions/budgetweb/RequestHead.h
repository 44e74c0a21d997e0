#pragma once
#include <cstddef>
#include <string>

// A request's head (request line and header fields) as it arrives, judged before the HTTP
// library sees it: so that a request which can only end in an error is answered at once
// instead of after waiting for a body that will never come or is too large to take.
namespace RequestHead {

constexpr std::size_t MaxRequestLine = 8192;
constexpr std::size_t MaxHead = 32 * 1024;

struct Verdict {
    enum Kind {
        Incomplete,  // the head has not ended yet: read more
        Ready,       // hand it to the library
        Refused,     // answer `status` and close the connection
    } kind = Incomplete;
    int status = 0;
    std::string method;  // for the log line of a refusal
    std::string path;    // without the query
};

// Looks at the bytes received so far (a head, perhaps followed by body bytes). A request
// with a method that takes a body but neither Content-Length nor Transfer-Encoding has an
// empty body: "Content-Length: 0" is added to its head, so that nobody waits for one.
// Refused: a request line over MaxRequestLine (414), a head over MaxHead (431), a bad or
// repeated Content-Length (400), a Transfer-Encoding (411: forms always send a length) and
// a Content-Length over maxBody (413).
Verdict inspect(std::string &received, std::size_t maxBody);

}  // namespace RequestHead
