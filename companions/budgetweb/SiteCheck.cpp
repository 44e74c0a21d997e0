/*
 * Decides from Sec-Fetch-Site, Origin and Referer whether a request came from another site.
 */
#include "SiteCheck.h"

#include <string>

namespace {
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}
}  // namespace

bool fromOtherSite(std::string_view secFetchSite, std::string_view origin, std::string_view referer,
                   std::string_view host)
{
    if (!secFetchSite.empty() && secFetchSite != "none" && secFetchSite != "same-origin") return true;
    const std::string self = "http://" + lower(host);
    if (!origin.empty() && (host.empty() || lower(origin) != self)) return true;
    if (!referer.empty()) {
        const std::string r = lower(referer);
        if (host.empty() || r.compare(0, self.size() + 1, self + "/") != 0) return true;
    }
    return false;
}
