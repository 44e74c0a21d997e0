/*
 * Builds HTML pages and the headers sent with them. escape() makes user or database text safe
 * inside elements and quoted attributes. page() wraps a title, a style sheet and a body into a
 * whole document, and the error and status pages are built on it. securityHeaders() reads back the
 * one style element that page() writes and names its hash, so it must be given the finished
 * document.
 */
#include "Html.h"

#include "PasswordHash.h"

#include <openssl/evp.h>

namespace Html {

// Replaces each of the five characters that could end an element or a quoted attribute with its
// entity, and leaves every other byte as it is, UTF-8 included; for example a<"b" becomes
// a&lt;&quot;b&quot;.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string page(std::string_view title, std::string_view css, std::string_view body)
{
    std::string out;
    out.reserve(css.size() + body.size() + 256);
    out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
    // Element content needs only & and < escaped; the error page's title keeps its apostrophes.
    for (char c : title) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    out += "</title><style>";
    // The style sheet goes in unescaped, so only the code's own constant sheets belong here;
    // securityHeaders() hashes exactly these bytes.
    out += css;
    out += "</style></head><body>";
    out += body;
    out += "</body></html>\n";
    return out;
}

std::string serverErrorPage(std::string_view path)
{
    // Same wording as the error page of an ASP.NET application rooted at /Brenvo, which is
    // what the bar looks for to send itself home.
    const std::string heading = "Server Error in '/Brenvo' Application.";
    // The path comes from the request, so it is escaped; the heading is fixed text.
    std::string body = "<h1>" + heading + "</h1>"
        "<h2><i>Runtime Error</i></h2>"
        "<p><b>Description:</b> An unhandled error occurred while the server processed the request for "
        + escape(path) + ". It has been written to the server's log.</p>";
    return page(heading,
                "body{font-family:Verdana,sans-serif;font-size:12px;background:#fff;color:#000}"
                "h1{font-size:18px;color:#c00;font-weight:normal}h2{font-size:14px;color:#800000}",
                body);
}

std::string notFoundPage(std::string_view path)
{
    return statusPage(404, path);
}

std::string reason(int status)
{
    // A status not listed falls back by its class: 502 gives "Server Error" and 418 gives "Bad
    // Request".
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status >= 500 ? "Server Error" : "Bad Request";
    }
}

std::string statusPage(int status, std::string_view path)
{
    std::string text;
    // Only the 404 text names the path, escaped. Any other status without its own text, such as
    // 400 or 405, gets the general sentence, while its title still comes from reason().
    switch (status) {
    case 404: text = "There is no page at " + escape(path) + "."; break;
    case 413: text = "The request is larger than this server takes."; break;
    case 414: text = "The page address is longer than this server takes."; break;
    case 431: text = "The request's header fields are larger than this server takes."; break;
    case 503: text = "The server is busy. Try again in a moment."; break;
    default: text = "The server could not understand the request."; break;
    }
    const std::string title = reason(status);
    return page(title, "body{font-family:sans-serif;font-size:12px}", "<h1>" + title + "</h1><p>" + text + "</p>");
}

std::vector<std::pair<std::string, std::string>> securityHeaders(std::string_view document)
{
    // The page's one style element, as page() writes it, is allowed by its hash: so no
    // injected style or script could ever run, even if some text escaped escaping.
    std::string style = "'none'";
    // Only the first style element is taken, from just after its seven-character opening tag to
    // the next closing tag. A document without both tags keeps 'none', which allows no style at
    // all.
    const std::size_t open = document.find("<style>");
    const std::size_t close = open == std::string_view::npos ? open : document.find("</style>", open);
    if (close != std::string_view::npos) {
        const std::string digest = sha256(document.substr(open + 7, close - open - 7));
        // A 32-byte digest takes 44 base64 characters plus the terminating zero that
        // EVP_EncodeBlock writes, so 64 bytes hold it; n is the length without that zero.
        unsigned char base64[64];
        const int n = EVP_EncodeBlock(base64, reinterpret_cast<const unsigned char *>(digest.data()),
                                      static_cast<int>(digest.size()));
        style = "'sha256-" + std::string(reinterpret_cast<char *>(base64), static_cast<std::size_t>(n)) + "'";
    }
    return {
        {"Content-Security-Policy", "default-src 'none'; style-src " + style
                                        + "; form-action 'self'; frame-ancestors 'self'; base-uri 'none'"},
        {"X-Frame-Options", "SAMEORIGIN"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
}

}  // namespace Html
