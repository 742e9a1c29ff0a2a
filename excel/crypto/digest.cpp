/*
 * Computes hashes and HMACs through nettle's run-time hash descriptions, so that a name read from
 * a file selects the function. A Digest keeps one context buffer and starts it afresh for each
 * hash, which makes it reusable but not shareable between threads.
 */
#include "excel/crypto/digest.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/nettle-meta.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace soronea::excel::crypto {

const nettle_hash* hashNamed(std::string_view name) {
    std::string n;
    // Dropping dashes makes "SHA-1" and "sha1" the same key, "SHA1".
    for (char c : name)
        if (c != '-') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (n == "MD5") return &nettle_md5;
    if (n == "SHA1") return &nettle_sha1;
    if (n == "SHA256") return &nettle_sha256;
    if (n == "SHA384") return &nettle_sha384;
    if (n == "SHA512") return &nettle_sha512;
    return nullptr;
}

Digest::Digest(const nettle_hash& hash) : hash_(hash), ctx_(hash.context_size) {}

std::size_t Digest::size() const { return hash_.digest_size; }

void Digest::into(unsigned char* out, std::initializer_list<Bytes> parts) {
    hash_.init(ctx_.data());
    for (Bytes p : parts) hash_.update(ctx_.data(), p.size(), p.data());
    // The output is written after all parts have been read, so `out` may overlap a part;
    // spunPasswordHash relies on this when it hashes `h` into itself.
    hash_.digest(ctx_.data(), hash_.digest_size, out);
}

SecureBytes Digest::of(std::initializer_list<Bytes> parts) {
    SecureBytes out(hash_.digest_size);
    into(out.data(), parts);
    return out;
}

SecureBytes hmac(const nettle_hash& hash, Bytes key, Bytes data) {
    SecureBytes outer(hash.context_size), inner(hash.context_size), state(hash.context_size);
    hmac_set_key(outer.data(), inner.data(), state.data(), &hash, key.size(), key.data());
    hmac_update(state.data(), &hash, data.size(), data.data());
    SecureBytes out(hash.digest_size);
    hmac_digest(outer.data(), inner.data(), state.data(), &hash, out.size(), out.data());
    return out;
}

bool sameBytes(Bytes a, Bytes b) {
    // The length test comes first because the comparison reads a.size() bytes from both.
    return a.size() == b.size() && (a.empty() || memeql_sec(a.data(), b.data(), a.size()));
}

}  // namespace soronea::excel::crypto
