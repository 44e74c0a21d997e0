#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when a password could not be hashed for want of a free slot (see withSalt).
struct PasswordCheckBusy : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Salted, slow password hashing: PBKDF2-HMAC-SHA-256 from OpenSSL, 16 random bytes of salt and
// a 32-byte key. The iteration count is stored with each hash so that it can be raised later
// without locking anyone out.
struct PasswordHash {
    static constexpr int Iterations = 600'000;

    std::string salt;  // raw bytes
    std::string key;   // raw bytes
    int iterations = Iterations;

    static PasswordHash create(std::string_view password);
    // Each hash takes a good part of a second of one core: at most one per two cores runs at a
    // time (at least one), so that sign-ins never take every core from the other requests.
    // A hash that finds no free slot within MaxWait throws PasswordCheckBusy.
    static constexpr int MaxWaitSeconds = 5;
    static PasswordHash withSalt(std::string_view password, std::string_view salt, int iterations);
    // Constant-time comparison of the derived key.
    bool matches(std::string_view password) const;
};

// Random bytes from OpenSSL's generator, as lower-case hex (2 × bytes characters).
std::string randomHex(int bytes);
std::string sha256(std::string_view data);
std::string toHex(std::string_view bytes);
std::string fromHex(std::string_view hex);
