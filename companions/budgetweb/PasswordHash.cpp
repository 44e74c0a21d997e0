/*
 * Derives and checks password keys with OpenSSL and supplies the small byte helpers used around
 * them. Every derivation goes through withSalt(), which first takes a slot of a process-wide
 * semaphore and gives it back on every way out. create() and matches() both call it, so both can
 * throw PasswordCheckBusy.
 */
#include "PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <chrono>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace {
std::string randomBytes(int count)
{
    std::string out(static_cast<std::size_t>(count), '\0');
    // Throws instead of returning, so a salt or token is never made from the zeros the string
    // starts with.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("the random number generator failed");
    return out;
}

std::counting_semaphore<> &hashSlots()
{
    // Created once, on first use, with half the reported cores and at least one. For example, 8
    // cores give 4 slots, while 1 core gives 1, as does a count of 0 when the count is unknown.
    static std::counting_semaphore<> slots(std::max<std::ptrdiff_t>(1, std::thread::hardware_concurrency() / 2));
    return slots;
}
}  // namespace

PasswordHash PasswordHash::withSalt(std::string_view password, std::string_view salt, int iterations)
{
    if (!hashSlots().try_acquire_for(std::chrono::seconds(MaxWaitSeconds)))
        throw PasswordCheckBusy("too many password checks at once");
    // Declared only after the acquire has succeeded, so the slot is released both when the hash
    // returns and when the derivation throws, and never when no slot was taken.
    struct Release {
        ~Release() { hashSlots().release(); }
    } release;
    PasswordHash hash;
    hash.salt = std::string(salt);
    hash.iterations = iterations;
    hash.key.assign(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(hash.key.size()),
                          reinterpret_cast<unsigned char *>(hash.key.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return hash;
}

PasswordHash PasswordHash::create(std::string_view password)
{
    return withSalt(password, randomBytes(16), Iterations);
}

bool PasswordHash::matches(std::string_view password) const
{
    // A stored hash with no key or a non-positive count never matches and is refused before any
    // slot is taken.
    if (iterations <= 0 || key.empty()) return false;
    const PasswordHash other = withSalt(password, salt, iterations);
    return other.key.size() == key.size() && CRYPTO_memcmp(other.key.data(), key.data(), key.size()) == 0;
}

std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string fromHex(std::string_view hex)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    // Accepts either case. An odd length or any non-hex character gives empty text; "0aFf" gives
    // the bytes 0x0a 0xff.
    if (hex.size() % 2) return out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string randomHex(int bytes)
{
    return toHex(randomBytes(bytes));
}

std::string sha256(std::string_view data)
{
    std::string out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char *>(data.data()), data.size(),
           reinterpret_cast<unsigned char *>(out.data()));
    return out;
}
