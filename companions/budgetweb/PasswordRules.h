#pragma once
#include <string>

// What a new password must be: 8 to 128 characters, not the user name (in any case), not one
// character repeated, and not one of the most common passwords (common-passwords.txt, built
// into the program). Returns the message to show beside the field, or empty text.
std::string checkNewPassword(const std::string &password, const std::string &login);
