// The account pages open in Zorvel's account window: a browser of which 344 pixels' width are
// visible, 19 pixels cut off on the left and right and 4 at the top, and whose height is set
// from the number of lines of the page's text (26 pixels a line). So each page is one field or
// sentence a line, every row exactly one line high and never wrapping, and the text has no
// line that is not also a row. Every finished flow, and Cancel, leads to /Brenvo/Default.aspx,
// which closes the window.
#include "BudgetApp.h"

#include "Html.h"
#include "PasswordHash.h"
#include "PasswordRules.h"

#include <cctype>

namespace {
// Each row and heading is one 26 px line that never wraps; text too long for it is clipped, not
// pushed onto a second line. The 4 px top padding and 22 px side padding allow for the 4 px and 19
// px that the window cuts off. A label of 122 px plus an input of 186 px gives a field row of 308
// px.
constexpr const char *AccountCss =
    "html,body{margin:0;background:#fff;overflow:hidden}"
    "body{padding:4px 22px 0 22px;font:13px/26px \"DejaVu Sans\",Verdana,sans-serif;color:#111}"
    "h1,.r{margin:0;height:26px;white-space:nowrap;overflow:hidden}"
    "h1{font-size:14px}"
    "form{margin:0}"
    "label{display:inline-block;width:122px}"
    "input{width:186px;height:21px;box-sizing:border-box;font:12px sans-serif;padding:1px 3px;vertical-align:middle}"
    "button{font:12px sans-serif;height:22px;vertical-align:middle;margin-right:10px}"
    ".e{color:#b00000}a{color:#0645ad}";

// Address of Default.aspx: every finished flow redirects here, and Cancel links here.
const std::string Home = BudgetApp::pageAddress("Default.aspx");
const std::string CancelLink = "<a href=\"" + Home + "\">Cancel</a>";

// Adds exactly one line to the page. The html goes in unescaped, so callers escape any text that
// came from the user.
std::string row(const std::string &html) { return "<div class=\"r\">" + html + "</div>"; }

// A login name: 3 to 32 of letters, digits, dot, dash and underscore.
std::string checkLogin(const std::string &login)
{
    // Returns an empty string when the name is acceptable, or else the first rule it breaks. Size
    // counts bytes, so any non-ASCII byte fails the character loop below.
    if (login.empty()) return "Enter a user name.";
    if (login.size() < 3 || login.size() > 32) return "Use 3 to 32 characters.";
    // Casting to unsigned char keeps std::isalnum defined for bytes above 127.
    for (unsigned char c : login)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return "Use letters, digits, . - _ only.";
    return {};
}

// A hash of an unknown password, checked when the user name is unknown, so that a wrong name
// takes as long as a wrong password and does not tell which names exist.
const PasswordHash &decoyHash()
{
    // Built once, on the first call; later calls reuse the same hash.
    static const PasswordHash hash = PasswordHash::create("decoy password");
    return hash;
}
}  // namespace

void BudgetApp::signInPage(Exchange &x)
{
    std::string login = x.form.value("login");
    int status = 200;
    if (x.post) {
        const std::string password = x.form.value("password");
        // The returned message is dropped here: the only login error reported is an empty name.
        FormInput::checkLine(login, 32, true);
        if (login.empty()) x.errors["login"] = "Enter your user name.";
        if (password.empty()) x.errors["password"] = "Enter your password.";
        const auto now = SignInThrottle::Clock::now();
        // The throttle is asked only when both fields are filled; otherwise wait stays 0 and the
        // empty-field errors are shown. It weighs the name, the remote address and whether this
        // browser carries the known cookie for that name.
        const int wait = x.errors.empty() ? m_throttle.wait(login, x.req.remote_addr, knownBrowser(x, login), now) : 0;
        if (wait > 0) {
            // Refused before the password is looked at, so guessing costs no hashing either.
            x.errors["password"] = "Too many failed tries: wait " + std::to_string(wait) + " s.";
            x.res.set_header("Retry-After", std::to_string(wait));
            status = 429;
        } else if (x.errors.empty()) {
            const auto found = m_store.findLogin(login);
            // With an unknown name, the comma operator runs the decoy check for its time alone,
            // discards the result and yields false.
            const bool good = found ? found->second.matches(password) : (decoyHash().matches(password), false);
            if (good) {
                // Success clears the throttle for this name, marks the browser as known, starts a
                // new session and sends a 303 to Home. Nothing below runs.
                m_throttle.succeeded(login);
                rememberBrowser(x, login);
                startSignedInSession(x, found->first.id);
                seeOther(x, Home);
                return;
            }
            // A wrong name and a wrong password are counted and worded alike.
            m_throttle.failed(login, x.req.remote_addr, now);
            x.errors["password"] = "Wrong user name or password.";
        }
    }
    // Reached on a GET, or on a POST that failed. The status is 429 after a throttle refusal and
    // 200 otherwise.
    std::string body = "<h1>Sign in</h1>";
    if (const User *u = x.user()) body += row("Signed in as " + Html::escape(u->login) + ".");
    // The form posts back to Account.aspx, which is this page, with the form token.
    body += "<form method=\"post\" action=\"" + pageAddress("Account.aspx") + "\">" + tokenField(x);
    // The typed name is echoed back, escaped; the password field is never refilled.
    body += row("<label for=\"login\">User name</label><input id=\"login\" name=\"login\" maxlength=\"32\" value=\""
                + Html::escape(login) + "\" autofocus>");
    if (x.errors.count("login")) body += row(errorBeside(x, "login"));
    body += row("<label for=\"password\">Password</label>"
                "<input id=\"password\" name=\"password\" type=\"password\" maxlength=\"128\">");
    if (x.errors.count("password")) body += row(errorBeside(x, "password"));
    body += row("<button type=\"submit\">Sign in</button>" + std::string(CancelLink));
    body += "</form>";
    body += row("No account yet? <a href=\"" + pageAddress("NewAccount.aspx") + "\">Create one</a>.");
    if (m_options.demo) body += row("Demo: user demo, password demo.");
    sendHtml(x, Html::page("Sign in", AccountCss, body), status);
}

void BudgetApp::newAccountPage(Exchange &x)
{
    std::string login = x.form.value("login");
    std::string name = x.form.value("name");
    std::string email = x.form.value("email");
    if (x.post) {
        const std::string password = x.form.value("password");
        const std::string repeat = x.form.value("repeat");
        // As on the sign-in page, the returned message is ignored; checkLogin below enforces the 3
        // to 32 limit.
        FormInput::checkLine(login, 64, true);
        if (std::string e = checkLogin(login); !e.empty()) x.errors["login"] = e;
        // For an empty name, checkLine's message is replaced by a friendlier one.
        if (std::string e = FormInput::checkLine(name, 60, false); !e.empty())
            x.errors["name"] = name.empty() ? "Enter your name." : e;
        if (std::string e = FormInput::checkEmail(email); !e.empty()) x.errors["email"] = e;
        // The repeat is compared only once the password passes its rules, so at most one of the
        // two fields shows an error.
        if (std::string e = checkNewPassword(password, login); !e.empty()) x.errors["password"] = e;
        else if (repeat != password) x.errors["repeat"] = "The passwords differ.";
        if (x.errors.empty()) {
            std::int64_t userId = 0;
            // Any outcome other than Done is shown as a taken user name.
            if (m_store.createUser(login, name, email, PasswordHash::create(password), userId)
                == BudgetStore::Outcome::Done) {
                rememberBrowser(x, login);
                startSignedInSession(x, userId);
                seeOther(x, Home);
                return;
            }
            x.errors["login"] = "This user name is taken.";
        }
    }
    // Builds one row for the label and input, and a second row only when that field has an error,
    // so each error adds exactly one line.
    auto field = [&](const char *id, const char *label, const char *type, int max, const std::string &value) {
        std::string html = row(std::string("<label for=\"") + id + "\">" + label + "</label><input id=\"" + id
                               + "\" name=\"" + id + "\" type=\"" + type + "\" maxlength=\"" + std::to_string(max)
                               + "\" value=\"" + Html::escape(value) + "\">");
        if (x.errors.count(id)) html += row(errorBeside(x, id));
        return html;
    };
    std::string body = "<h1>Create an account</h1><form method=\"post\" action=\"" + pageAddress("NewAccount.aspx") + "\">"
                       + tokenField(x);
    body += field("login", "User name", "text", 32, login);
    body += field("name", "Your name", "text", 60, name);
    body += field("email", "E-mail (optional)", "email", 100, email);
    // Both password fields are always sent empty, so after any error they must be typed again.
    body += field("password", "Password", "password", 128, {});
    body += field("repeat", "Repeat password", "password", 128, {});
    body += row("<button type=\"submit\">Create account</button>" + std::string(CancelLink));
    body += "</form>";
    body += row("Have one? <a href=\"" + pageAddress("Account.aspx") + "\">Sign in</a>.");
    sendHtml(x, Html::page("Create an account", AccountCss, body));
}

void BudgetApp::passwordPage(Exchange &x)
{
    const User *user = x.user();
    // GET and POST alike get this notice when no one is signed in; nothing is changed.
    if (!user) {
        // Loaded by a plain navigation without a login: say what to do instead of failing.
        std::string body = "<h1>Change password</h1>" + row("Sign in first to change your password.")
                           + row("<a href=\"" + pageAddress("Account.aspx") + "\">Sign in</a> &nbsp; " + CancelLink);
        sendHtml(x, Html::page("Change password", AccountCss, body));
        return;
    }
    if (x.post) {
        const std::string current = x.form.value("current");
        const std::string password = x.form.value("password");
        const std::string repeat = x.form.value("repeat");
        if (current.empty()) x.errors["current"] = "Enter your current password.";
        else if (!m_store.passwordOf(user->id).matches(current)) x.errors["current"] = "This is not your password.";
        if (std::string e = checkNewPassword(password, user->login); !e.empty()) x.errors["password"] = e;
        else if (repeat != password) x.errors["repeat"] = "The passwords differ.";
        if (x.errors.empty()) {
            // The new hash is saved together with the token hash of the current session.
            m_store.changePassword(user->id, PasswordHash::create(password), x.session->tokenHash);
            seeOther(x, Home);
            return;
        }
    }
    // Every field here is a password input and is never prefilled.
    auto field = [&](const char *id, const char *label) {
        std::string html = row(std::string("<label for=\"") + id + "\">" + label + "</label><input id=\"" + id
                               + "\" name=\"" + id + "\" type=\"password\" maxlength=\"128\">");
        if (x.errors.count(id)) html += row(errorBeside(x, id));
        return html;
    };
    std::string body = "<h1>Change password</h1>" + row("Signed in as " + Html::escape(user->login) + ".")
                       + "<form method=\"post\" action=\"" + pageAddress("PasswordAccount.aspx") + "\">" + tokenField(x);
    body += field("current", "Current password");
    body += field("password", "New password");
    body += field("repeat", "Repeat password");
    body += row("<button type=\"submit\">Change password</button>" + std::string(CancelLink));
    body += "</form>";
    sendHtml(x, Html::page("Change password", AccountCss, body));
}
