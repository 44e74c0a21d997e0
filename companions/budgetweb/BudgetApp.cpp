/*
 * Serves every page under Root through a single dispatch: each request becomes an Exchange, which
 * carries the session or anonymous visitor, the parsed form and the field errors that the page
 * methods fill in. install() registers the handlers. The pre-routing handler resets the
 * thread-local timer and note, and the logger writes them after the response, so t_note holds
 * whatever the request's handling set. Posts must first pass the same-site check and then the form
 * token check before a page method runs. Form tokens and the known-browser cookie are HMACs under
 * a key kept in the store.
 */
#include "BudgetApp.h"

#include "Html.h"
#include "RequestLog.h"
#include "SiteCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {
// What the request log adds to the line of the request being served on this thread.
thread_local std::chrono::steady_clock::time_point t_started;
// Set by dispatch's catch blocks, fromThisSite and formTokenValid; cleared before each request.
thread_local std::string t_note;

// Lowercases only ASCII A to Z; other bytes are left as they are.
std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits the header at ';', skips leading spaces and returns the value of the first pair whose
// name matches exactly. For "a=1; sid=abc" and the name sid, start lands on 's' and the result is
// "abc". An absent cookie and an empty value both give an empty string.
std::string cookieValue(const httplib::Request &req, const std::string &name)
{
    const std::string header = req.get_header_value("Cookie");
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::size_t start = header.find_first_not_of(' ', pos);
        if (start < end && header.compare(start, name.size() + 1, name + "=") == 0)
            return header.substr(start + name.size() + 1, end - start - name.size() - 1);
        pos = end + 1;
    }
    return {};
}

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Exactly 64 lowercase hex digits; the visitor cookie must have this shape before it is reused.
bool isToken(const std::string &text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void addSecurityHeaders(httplib::Response &res)
{
    // Once the policy header is present, nothing is added again, so a response that passes through
    // here twice gets the headers only once.
    if (res.has_header("Content-Security-Policy")) return;
    for (const auto &[name, value] : Html::securityHeaders(res.body)) res.set_header(name.c_str(), value);
}

// Raised for a page named by --fail-page: it goes through the same path as any unhandled error.
struct DeliberateFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

// Built from local time. The next month wraps December to January of the following year: tm_mon 11
// gives month 01 and year plus 1, while tm_mon 3 gives month 05.
LocalMonth LocalMonth::current()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[32];
    LocalMonth m;
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
    m.today = buffer;
    std::strftime(buffer, sizeof buffer, "%Y-%m-01", &tm);
    m.first = buffer;
    std::strftime(buffer, sizeof buffer, "%B %Y", &tm);
    m.title = buffer;
    const int year = tm.tm_year + 1900 + (tm.tm_mon == 11 ? 1 : 0);
    const int month = tm.tm_mon == 11 ? 1 : tm.tm_mon + 2;
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-01", year, month);
    m.next = buffer;
    return m;
}

// Reuses the stored key when it decodes to 32 bytes; otherwise a fresh one is made and saved.
// Tokens and known-browser cookies therefore stay valid across restarts unless the key had to be
// replaced.
BudgetApp::BudgetApp(BudgetStore &store, Options options) : m_store(store), m_options(std::move(options))
{
    const auto key = m_store.setting("form_key");
    m_formKey = key ? fromHex(*key) : std::string{};
    if (m_formKey.size() != 32) {
        const std::string fresh = randomHex(32);
        m_store.setSetting("form_key", fresh);
        m_formKey = fromHex(fresh);
    }
}

void BudgetApp::install(httplib::Server &server)
{
    // Returning Unhandled lets normal routing go on after the reset.
    server.set_pre_routing_handler([](const httplib::Request &, httplib::Response &) {
        t_started = std::chrono::steady_clock::now();
        t_note.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_started).count();
        // The path only: a query could hold what a user typed.
        RequestLog::line(req.remote_addr, req.method, req.path, res.status, res.body.size(), ms, t_note);
    });
    auto handler = [this](const httplib::Request &req, httplib::Response &res) { dispatch(req, res); };
    // One pattern for GET and POST: dispatch chooses the page from the rest of the path.
    const std::string pages = Root + std::string("(.*)");
    server.Get(pages, handler);
    server.Post(pages, handler);
    // The bare root path redirects permanently to Root.
    server.Get(rootPath(), [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(Root, 301);
    });
    // Unmatched addresses (outside /Brenvo/, or other methods) and requests that the library
    // refuses itself (400, 413, 414, ...) get a plain page titled with their status.
    server.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        // A body already set, such as dispatch's own 404 page, is kept; only empty responses get
        // the status page.
        if (res.body.empty()) res.set_content(Html::statusPage(res.status, req.path), "text/html; charset=utf-8");
        addSecurityHeaders(res);
    });
    // A last guard: dispatch() catches everything itself, but nothing may leave without a page.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content(Html::serverErrorPage(req.path), "text/html; charset=utf-8");
        addSecurityHeaders(res);
    });
}

// Looks up the route, loads the session or visitor, checks posts, then calls the page method. Any
// std::exception becomes a 500 page, and a PasswordCheckBusy becomes a 503.
void BudgetApp::dispatch(const httplib::Request &req, httplib::Response &res)
{
    Exchange x(req, res);
    x.post = req.method == "POST";
    // Page names are matched without regard to case, as the server this application first ran on did.
    const std::string page = lower(req.path.substr(std::char_traits<char>::length(Root)));
    try {
        // The empty page name counts as default.aspx for --fail-page.
        const std::string named = page.empty() ? "default.aspx" : page;
        if (m_options.failPages.count(named))
            throw DeliberateFailure("page " + named + " is set to fail (--fail-page)");

        using Page = void (BudgetApp::*)(Exchange &);
        struct Route {
            const char *name;
            Page page;
            bool takesPost;
        };
        // Compared with the lowercased page name, so every name here is lowercase. The first exact
        // match wins, and a POST to a route without takesPost gets a 405.
        static const Route routes[] = {
            {"", &BudgetApp::homePage, true},
            {"default.aspx", &BudgetApp::homePage, true},
            {"account.aspx", &BudgetApp::signInPage, true},
            {"newaccount.aspx", &BudgetApp::newAccountPage, true},
            {"passwordaccount.aspx", &BudgetApp::passwordPage, true},
            {"logout.aspx", &BudgetApp::logoutPage, false},
            {"managetypesf.aspx", &BudgetApp::manageTypesPage, true},
            {"moduserf.aspx", &BudgetApp::modUserPage, true},
            {"updates/latest.json", &BudgetApp::updateManifest, false},
            {"updates/", &BudgetApp::updatePage, false},
            {"updates", &BudgetApp::updatePage, false},
        };
        for (const Route &route : routes) {
            if (page != route.name) continue;
            if (x.post && !route.takesPost) {
                res.set_header("Allow", "GET, HEAD");
                sendHtml(x, Html::page("Method Not Allowed", "", "<h1>Method Not Allowed</h1>"), 405);
                return;
            }
            // The session is loaded before the post checks, because formTokenValid needs it. A
            // cookie that matches no session but has the token's shape is kept as the anonymous
            // visitor.
            const std::string cookie = cookieValue(req, CookieName);
            x.session = m_store.findSession(cookie);
            if (!x.session && isToken(cookie)) x.visitor = cookie;
            // The site check comes before the body is parsed, then the token check; on failure
            // each has already sent its 403 page.
            if (x.post) {
                // Beside the form token: a form that another site's page sent is refused.
                if (!fromThisSite(x, "This form was sent from another site; nothing was changed.")) return;
                x.form = FormInput::parse(req.body);
                if (!formTokenValid(x)) return;
            }
            (this->*route.page)(x);
            return;
        }
        // No route matched.
        sendHtml(x, Html::notFoundPage(req.path), 404);
    } catch (const PasswordCheckBusy &e) {
        t_note = e.what();
        res.headers.clear();
        res.set_header("Retry-After", "5");
        sendHtml(x, Html::statusPage(503, req.path), 503);
    } catch (const std::exception &e) {
        // The cause goes only to the log line; the client sees a generic error page.
        t_note = e.what();
        res.headers.clear();
        res.status = 500;
        res.set_content(Html::serverErrorPage(req.path), "text/html; charset=utf-8");
    }
}

// A signed-in user's token is the session's stored one. An anonymous visitor gets an HMAC of their
// visitor id, and one without an id first gets a new one in a cookie lasting 24 hours.
std::string BudgetApp::formToken(Exchange &x)
{
    if (x.session) return x.session->csrf;
    if (x.visitor.empty()) {
        x.visitor = randomHex(32);
        setSessionCookie(x, x.visitor, 24 * 3600);
    }
    return keyed("form:" + x.visitor);
}

// HMAC-SHA256 under the form key, cut to the first 16 of its 32 bytes and written as hex.
std::string BudgetApp::keyed(const std::string &text) const
{
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), m_formKey.data(), static_cast<int>(m_formKey.size()),
         reinterpret_cast<const unsigned char *>(text.data()), text.size(), mac, &length);
    return toHex(std::string(reinterpret_cast<const char *>(mac), 16));
}

// The login is lowercased, so the cookie matches regardless of the name's case. Sizes are compared
// first, then the bytes in constant time.
bool BudgetApp::knownBrowser(const Exchange &x, const std::string &login) const
{
    const std::string sent = cookieValue(x.req, KnownCookieName);
    const std::string expected = keyed("known:" + lower(login));
    return sent.size() == expected.size() && CRYPTO_memcmp(sent.data(), expected.data(), sent.size()) == 0;
}

// Kept for 31536000 s, which is 365 days, and bound to the lowercased login.
void BudgetApp::rememberBrowser(Exchange &x, const std::string &login)
{
    x.res.set_header("Set-Cookie", std::string(KnownCookieName) + "=" + keyed("known:" + lower(login))
                                       + "; Path=" + rootPath() + "; Max-Age=31536000; HttpOnly; SameSite=Lax");
}

// Returns true unless fromOtherSite judges the request as coming from elsewhere. In that case it
// sends a 403 with the refusal text and returns false.
bool BudgetApp::fromThisSite(Exchange &x, const char *refusal)
{
    const auto &h = x.req;
    if (!fromOtherSite(h.get_header_value("Sec-Fetch-Site"), h.get_header_value("Origin"),
                       h.get_header_value("Referer"), h.get_header_value("Host")))
        return true;
    t_note = "sent from another site";
    sendHtml(x,
             Html::page("Refused", "body{font:13px/26px sans-serif;margin:4px 22px}",
                        "<div>" + Html::escape(refusal) + "</div>"),
             403);
    return false;
}

// The session is reloaded from the store, so x.session describes the new session, and the visitor
// id is dropped.
void BudgetApp::startSignedInSession(Exchange &x, std::int64_t userId)
{
    // A new token at every sign-in: a token planted before it (session fixation) stays anonymous.
    if (x.session) m_store.endSession(x.session->tokenHash);
    const auto created = m_store.createSession(userId);
    setSessionCookie(x, created.token, 30 * 24 * 3600);
    x.session = m_store.findSession(created.token);
    x.visitor.clear();
}

void BudgetApp::setSessionCookie(Exchange &x, const std::string &token, int maxAgeSeconds)
{
    // Max-Age, so that Zorvel's persistent browser profile keeps the login across restarts.
    x.res.set_header("Set-Cookie", std::string(CookieName) + "=" + token + "; Path=" + rootPath() + "; Max-Age="
                                       + std::to_string(maxAgeSeconds) + "; HttpOnly; SameSite=Lax");
}

// Without a session or a visitor, expected is empty and every post fails. The comparison runs in
// constant time once the sizes agree.
bool BudgetApp::formTokenValid(Exchange &x)
{
    const std::string sent = x.form.value("_token");
    const std::string expected = x.session ? x.session->csrf : x.visitor.empty() ? std::string{} : keyed("form:" + x.visitor);
    if (!expected.empty() && sent.size() == expected.size()
        && CRYPTO_memcmp(sent.data(), expected.data(), sent.size()) == 0)
        return true;
    t_note = "form token missing or wrong";
    // Nothing of the post is used. The page offers the form again, with a fresh token.
    const std::string again = Html::escape(x.req.path);
    sendHtml(x,
             Html::page("Form expired", "body{font:13px/26px sans-serif;margin:4px 22px}",
                        "<div>This form has expired.</div><div><a href=\"" + again
                            + "\">Load the page again</a> and retry.</div>"),
             403);
    return false;
}

// 303, so the browser follows with a GET and a reload does not resend the form.
void BudgetApp::seeOther(Exchange &x, const std::string &address)
{
    x.res.set_redirect(address, 303);
}

void BudgetApp::sendHtml(Exchange &x, const std::string &html, int status)
{
    x.res.status = status;
    x.res.set_content(html, "text/html; charset=utf-8");
    // Among them: pages carry a user's figures and form tokens, never kept by a cache.
    addSecurityHeaders(x.res);
}

// May set the visitor cookie as a side effect, through formToken.
std::string BudgetApp::tokenField(Exchange &x)
{
    return "<input type=\"hidden\" name=\"_token\" value=\"" + Html::escape(formToken(x)) + "\">";
}

// Empty when the field has no error.
std::string BudgetApp::errorBeside(const Exchange &x, const std::string &field)
{
    const auto it = x.errors.find(field);
    return it == x.errors.end() ? std::string{} : "<span class=\"e\">" + Html::escape(it->second) + "</span>";
}

// The cookie is cleared with Max-Age=0 even when no session was found.
void BudgetApp::logoutPage(Exchange &x)
{
    // A GET, as the bar navigates here by address: so another site could sign the user out
    // with a link or an image, unless what the browser says of the request's source counts.
    if (!fromThisSite(x, "You were not signed out: the request came from another site.")) return;
    if (x.session) {
        m_store.endSession(x.session->tokenHash);
        x.session.reset();
    }
    x.res.set_header("Set-Cookie", std::string(CookieName) + "=; Path=" + rootPath() + "; Max-Age=0; HttpOnly; SameSite=Lax");
    sendHtml(x, renderHome(x, {}, {}, {}, "You have signed out."));
}

// Without a configured address, downloads point to the updates page on this server. no-store keeps
// the version from being cached.
void BudgetApp::updateManifest(Exchange &x)
{
    const std::string download = m_options.downloadUrl.empty() ? m_origin + Root + "updates/" : m_options.downloadUrl;
    x.res.set_header("Cache-Control", "no-store");
    x.res.set_content("{\"version\":" + jsonString(m_options.latestVersion) + ",\"download\":" + jsonString(download)
                          + "}\n",
                      "application/json");
}

void BudgetApp::updatePage(Exchange &x)
{
    sendHtml(x, Html::page("Get Zorvel", "body{font:13px/20px sans-serif;margin:8px 12px}",
                           "<h1>Get Zorvel</h1><p>The latest version of Zorvel is "
                               + Html::escape(m_options.latestVersion)
                               + ".</p><p>Zorvel is built from its source tree with CMake (see its README) and "
                                 "installed with <code>cmake --install</code>; the budget web application "
                                 "<code>budgetweb</code> comes with it.</p>"));
}
