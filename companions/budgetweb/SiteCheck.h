#pragma once
#include <string_view>

// Whether the browser says that a request was started by a page of another site. Another
// server on this host counts as another site too: it shares our cookies (they ignore the
// port), so "same-site" is not good enough. No header at all (a typed address, the bar's own
// navigation, a tool) and "none" or "same-origin" pass; an Origin or Referer must name this
// very server, as the Host header names it.
bool fromOtherSite(std::string_view secFetchSite, std::string_view origin, std::string_view referer,
                   std::string_view host);
