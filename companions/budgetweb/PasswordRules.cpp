/*
 * Checks a proposed password against the rules in order and returns the first message that
 * applies. The common list is parsed once, on first use, into a set of lower-cased words. The
 * password is lower-cased the same way before the lookup, so the match ignores ASCII case.
 */
#include "PasswordRules.h"

#include <string_view>
#include <unordered_set>

namespace {
// common-passwords.txt, made into a string literal by the build.
constexpr std::string_view CommonList =
#include "CommonPasswords.inc"
    ;

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

const std::unordered_set<std::string> &commonPasswords()
{
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> words;
        std::size_t pos = 0;
        while (pos < CommonList.size()) {
            std::size_t end = CommonList.find('\n', pos);
            if (end == std::string_view::npos) end = CommonList.size();
            const std::string_view line = CommonList.substr(pos, end - pos);
            // Empty lines and lines starting with # are skipped; the last line needs no newline.
            if (!line.empty() && line.front() != '#') words.insert(lower(line));
            pos = end + 1;
        }
        return words;
    }();
    return set;
}
}  // namespace

std::string checkNewPassword(const std::string &password, const std::string &login)
{
    if (password.empty()) return "Enter a password.";
    if (password.size() < 8) return "Use at least 8 characters.";
    if (password.size() > 128) return "Use at most 128 characters.";
    const std::string folded = lower(password);
    if (!login.empty() && folded == lower(login)) return "The password must not be your user name.";
    // front() is safe here because empty text has already returned. "aaaaaaaa" has no other
    // character, so it is refused.
    if (password.find_first_not_of(password.front()) == std::string::npos) return "This password is too easy to guess.";
    if (commonPasswords().count(folded)) return "This password is too common.";
    return {};
}
