#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Building pages: every text that came from a user or the database goes through escape().
namespace Html {

std::string escape(std::string_view text);

// A whole document: doctype, UTF-8, the title, the page's own style sheet and the body.
std::string page(std::string_view title, std::string_view css, std::string_view body);

// The standard error page of an unhandled server error: its title and first heading read
// "Server Error in '/Brenvo' Application." followed by a short description.
std::string serverErrorPage(std::string_view path);

std::string notFoundPage(std::string_view path);

// The reason phrase of an HTTP status ("Not Found"), and a plain page titled with it for a
// status the library or the connection guard answers by itself (400, 404, 413, 414, ...).
std::string reason(int status);
std::string statusPage(int status, std::string_view path);

// The headers that go with every page: its content policy (nothing but its own style element,
// whose hash it names; no scripts, frames only by this site, forms only to it), no framing by
// another site, no type sniffing, no caching.
std::vector<std::pair<std::string, std::string>> securityHeaders(std::string_view document);

}  // namespace Html
