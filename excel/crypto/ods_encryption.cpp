/*
 * Recognises and decrypts password-protected OpenDocument packages. ManifestReader turns the
 * manifest into checked EncryptedEntry records; decryptEntry derives a key from such a record and
 * a password and gives back deflated data, which inflated() expands within bounds.
 * openEncryptedOds lets one entry decide the password, then either returns the inner package that
 * entry holds or decrypts the remaining parts and zips them into a plain package. The manifest has
 * to be read and checked first, because the decryption steps rely on its key, IV and checksum
 * rules without testing them again.
 */
#include "excel/crypto/ods_encryption.h"

#include <argon2.h>
#include <nettle/nettle-meta.h>
#include <nettle/pbkdf2.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "excel/crypto/base64.h"
#include "excel/crypto/block_cipher.h"
#include "excel/crypto/digest.h"
#include "excel/crypto/password_attempts.h"
#include "excel/limits.h"
#include "excel/open_error.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/xml_text.h"
#include "excel/container/zip_archive.h"
#include "excel/container/zip_memory.h"

namespace soronea::excel::crypto {
namespace {

constexpr const char* kManifest = "META-INF/manifest.xml";

enum class Algorithm { AesCbc, AesGcm, BlowfishCfb };
enum class Derivation { Pbkdf2, Argon2id };

// What the manifest says of one encrypted entry.
struct EncryptedEntry {
    std::string name;
    std::uint64_t size = 0;  // inflated
    Algorithm algorithm = Algorithm::AesCbc;
    SecureBytes iv, salt, checksum;
    const nettle_hash* checksumHash = nullptr;  // of the first 1024 bytes of the deflated data
    const nettle_hash* startKeyHash = nullptr;
    Derivation derivation = Derivation::Pbkdf2;
    std::uint32_t iterations = 0;  // PBKDF2 iterations or Argon2 passes
    std::uint32_t memoryKiB = 0, lanes = 0;
    std::size_t keySize = 32;
};

// The manifest may name an algorithm by a URI, of which callers compare just the tail. The length
// test comes first because substr throws on a start position that wrapped below zero.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Reads the manifest once, front to back. It owns the XML text but holds only a reference to the
// path, so that string must outlive the reader.
class ManifestReader {
public:
    ManifestReader(std::string xml, const std::string& path) : xml_(std::move(xml)), path_(path) {}

    std::vector<EncryptedEntry> read() {
        xml::toUtf8(xml_, path_, kManifest);
        xml::XmlReader r(xml_, path_, kManifest);
        std::vector<EncryptedEntry> out;
        std::string name;
        std::uint64_t size = 0;
        for (auto e = r.next(); e != xml::XmlReader::Event::Eof; e = r.next()) {
            if (e != xml::XmlReader::Event::Start) continue;
            const std::string_view el = r.name();
            if (el == "file-entry") {
                name = r.attr("full-path");
                size = r.has("size") ? number(r, "size", 0, limits::kMaxPartBytes) : 0;
            } else if (el == "encryption-data") {
                // A new record starts here, named after the latest file-entry; the algorithm,
                // start-key-generation and key-derivation elements that follow fill in out.back(),
                // and are skipped while no record exists.
                out.emplace_back();
                out.back().name = name;
                out.back().size = size;
                out.back().startKeyHash = hashNamed("SHA1");  // what manifests without the element mean
                // Without a checksum the hash stays null, which check() accepts for AES-GCM alone,
                // where the tag does the same job.
                if (r.has("checksum")) {
                    const std::string type = r.attr("checksum-type");
                    if (endsWith(type, "sha256-1k") || type == "SHA256/1K") out.back().checksumHash = hashNamed("SHA256");
                    else if (endsWith(type, "sha1-1k") || type == "SHA1/1K") out.back().checksumHash = hashNamed("SHA1");
                    else unsupported("checksum " + type);
                    out.back().checksum = base64(r, "checksum");
                }
            } else if (!out.empty() && el == "algorithm") {
                const std::string a = r.attr("algorithm-name");
                if (endsWith(a, "#aes256-cbc")) out.back().algorithm = Algorithm::AesCbc;
                else if (endsWith(a, "#aes256-gcm")) out.back().algorithm = Algorithm::AesGcm;
                else if (a == "Blowfish CFB") out.back().algorithm = Algorithm::BlowfishCfb;
                else unsupported("algorithm " + a);
                out.back().iv = base64(r, "initialisation-vector");
            } else if (!out.empty() && el == "start-key-generation") {
                const std::string g = r.attr("start-key-generation-name");
                if (endsWith(g, "#sha256")) out.back().startKeyHash = hashNamed("SHA256");
                else if (g == "SHA1" || endsWith(g, "#sha1")) out.back().startKeyHash = hashNamed("SHA1");
                else unsupported("start key " + g);
            } else if (!out.empty() && el == "key-derivation") {
                EncryptedEntry& x = out.back();
                const std::string d = r.attr("key-derivation-name");
                x.salt = base64(r, "salt");
                // A missing key-size means 16 bytes, which check() accepts for Blowfish (4 to 56)
                // but not for AES, where the key must be 32.
                x.keySize = r.has("key-size") ? static_cast<std::size_t>(number(r, "key-size", 1, 64)) : 16;
                if (d == "PBKDF2") {
                    x.derivation = Derivation::Pbkdf2;
                    x.iterations = static_cast<std::uint32_t>(number(r, "iteration-count", 1, 0xFFFFFFFF));
                    if (x.iterations > limits::kMaxPbkdf2Iterations)
                        throw OpenError(OpenFailure::TooLarge, path_, std::string(kManifest) + ": iteration-count " +
                                                                          std::to_string(x.iterations) + " past the bound");
                } else if (endsWith(d, ":argon2id")) {
                    x.derivation = Derivation::Argon2id;
                    x.iterations = static_cast<std::uint32_t>(number(r, "argon2-iterations", 1, 0xFFFFFFFF));
                    x.memoryKiB = static_cast<std::uint32_t>(number(r, "argon2-memory", 8, 0xFFFFFFFF));
                    x.lanes = static_cast<std::uint32_t>(number(r, "argon2-lanes", 1, 0xFFFFFF));
                    // Memory is bounded alone and also multiplied by the passes: 3 passes over
                    // 65536 KiB count as 196608. The product is taken in 64 bits, as two 32-bit
                    // factors could wrap.
                    if (x.memoryKiB > limits::kMaxArgon2MemoryKiB ||
                        std::uint64_t(x.iterations) * x.memoryKiB > limits::kMaxArgon2Work)
                        throw OpenError(OpenFailure::TooLarge, path_, std::string(kManifest) +
                                                                          ": Argon2 cost past the bound");
                    if (x.memoryKiB < 8 * x.lanes) corrupt("argon2-memory below 8 KiB a lane");
                } else {
                    unsupported("key derivation " + d);
                }
            }
        }
        for (const auto& x : out) check(x);
        return out;
    }

private:
    // Throws Corrupt unless the record can be used as it stands: decryptEntry dereferences the
    // cipher it makes and, outside AES-GCM, the checksum hash with no test of its own.
    void check(const EncryptedEntry& x) const {
        if (!x.startKeyHash) corrupt(x.name + ": no start key");
        if (x.salt.empty()) corrupt(x.name + ": no salt");
        switch (x.algorithm) {
        case Algorithm::AesCbc:
            if (x.iv.size() != 16 || x.keySize != 32) corrupt(x.name + ": AES-256-CBC parameters");
            if (!x.checksumHash) corrupt(x.name + ": no checksum");
            break;
        case Algorithm::AesGcm:
            if (x.iv.size() != 12 || x.keySize != 32) corrupt(x.name + ": AES-256-GCM parameters");
            break;
        case Algorithm::BlowfishCfb:
            if (x.iv.size() != 8 || x.keySize < 4 || x.keySize > 56) corrupt(x.name + ": Blowfish parameters");
            if (!x.checksumHash) corrupt(x.name + ": no checksum");
            break;
        }
    }
    // Reads an attribute as a decimal number from lo to hi, both included. The whole text must be
    // digits: "12a", "+5" and an empty text are corrupt, and so is a number too big for 64 bits.
    std::uint64_t number(const xml::XmlReader& r, std::string_view name, std::uint64_t lo, std::uint64_t hi) const {
        const std::string_view t = r.raw(name);
        std::uint64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size() || v < lo || v > hi)
            corrupt(std::string(name) + " \"" + std::string(t) + "\"");
        return v;
    }
    SecureBytes base64(const xml::XmlReader& r, std::string_view name) const {
        auto b = fromBase64(r.attr(name));
        if (!b) corrupt(std::string(name) + " is no base64");
        return std::move(*b);
    }
    [[noreturn]] void corrupt(const std::string& what) const {
        throw OpenError(OpenFailure::Corrupt, path_, std::string(kManifest) + ": " + what);
    }
    [[noreturn]] void unsupported(const std::string& what) const {
        throw OpenError(OpenFailure::Unsupported, path_, std::string(kManifest) + ": " + what);
    }

    std::string xml_;
    const std::string& path_;
};

// Works in two steps: the password's bytes are hashed into a start key, and that hash, not the
// password, goes into PBKDF2 or Argon2id with the entry's salt to give keySize bytes. PBKDF2 runs
// on HMAC-SHA1 whichever hash made the start key. The result is empty when Argon2 fails, for
// example for want of memory.
SecureBytes derivedKey(const EncryptedEntry& x, const Secret& password) {
    Digest d(*x.startKeyHash);
    const auto pw = password.view();
    const SecureBytes start =
        d.of({std::span(reinterpret_cast<const unsigned char*>(pw.data()), pw.size())});
    SecureBytes key(x.keySize);
    if (x.derivation == Derivation::Pbkdf2) {
        pbkdf2_hmac_sha1(start.size(), start.data(), x.iterations, x.salt.size(), x.salt.data(), key.size(), key.data());
    } else {
        // Zeroed fields mean no secret, no associated data and the library's own allocation. The
        // const_casts are there because the C struct has plain pointers; the default flags do not
        // ask Argon2 to wipe its input.
        argon2_context c{};
        c.out = key.data();
        c.outlen = static_cast<std::uint32_t>(key.size());
        c.pwd = const_cast<unsigned char*>(start.data());
        c.pwdlen = static_cast<std::uint32_t>(start.size());
        c.salt = const_cast<unsigned char*>(x.salt.data());
        c.saltlen = static_cast<std::uint32_t>(x.salt.size());
        c.t_cost = x.iterations;
        c.m_cost = x.memoryKiB;
        c.lanes = x.lanes;
        c.threads = x.lanes;
        c.version = ARGON2_VERSION_13;
        c.flags = ARGON2_DEFAULT_FLAGS;
        if (argon2id_ctx(&c) != ARGON2_OK) key.clear();
    }
    return key;
}

// The deflated data of an entry; empty when the password is wrong.
std::optional<SecureBytes> decryptEntry(const EncryptedEntry& x, const std::string& stored, const Secret& password) {
    const SecureBytes key = derivedKey(x, password);
    if (key.empty()) return std::nullopt;
    SecureBytes data(stored.begin(), stored.end());
    switch (x.algorithm) {
    case Algorithm::AesCbc: {
        if (data.empty() || data.size() % 16) return std::nullopt;
        BlockCipher::make(CipherAlgorithm::Aes, key)->cbcDecrypt(x.iv, data.data(), data.size());
        // W3C padding: the last byte counts the bytes added
        const unsigned pad = data.back();
        // 48 decrypted bytes ending in 5 leave 43. A wrong key still gives a last byte from 1 to
        // 16 about once in 16 tries, so this test alone does not prove the password and the
        // checksum below decides.
        if (pad == 0 || pad > 16) return std::nullopt;
        data.resize(data.size() - pad);
        break;
    }
    case Algorithm::BlowfishCfb:
        BlockCipher::make(CipherAlgorithm::Blowfish, key)->cfbDecrypt(x.iv, data.data(), data.size());
        break;
    case Algorithm::AesGcm: {
        // LibreOffice writes the IV before the ciphertext and the tag after it
        if (data.size() < 12 + 16) return std::nullopt;
        // The last 16 bytes are the tag and the first 12 are skipped, the IV being taken from the
        // manifest: 100 stored bytes give a body of 72.
        const std::span<const unsigned char> tag(data.data() + data.size() - 16, 16);
        SecureBytes body(data.begin() + 12, data.end() - 16);
        if (!aes256GcmDecrypt(key, x.iv, body.data(), body.size(), tag)) return std::nullopt;
        // The tag has already vouched for the key and the data, so the checksum below is not
        // needed and its hash may be null.
        return body;
    }
    }
    // The digest covers at most the first 1024 bytes of the deflated data, with the padding
    // already off. Damage in that stretch looks the same as a wrong password; damage past it is
    // not seen here.
    Digest d(*x.checksumHash);
    const SecureBytes sum = d.of({std::span(data.data(), std::min<std::size_t>(data.size(), 1024))});
    if (!sameBytes(sum, x.checksum)) return std::nullopt;
    return data;
}

// Raw deflate as zip entries hold it, bounded as zip parts are: by size and by inflate ratio.
std::string inflated(const SecureBytes& deflated, const std::string& path, const std::string& name) {
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or checksum around it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw OpenError(OpenFailure::Corrupt, path, name + ": inflate");
    std::string out;
    z.next_in = const_cast<unsigned char*>(deflated.data());
    z.avail_in = static_cast<uInt>(deflated.size());
    int rc = Z_OK;
    char buf[64 * 1024];
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<unsigned char*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buf, sizeof buf - z.avail_out);
        // A bomb is stopped by its ratio long before the part bound costs a gigabyte.
        const bool pastRatio = out.size() >= limits::kRatioFreeBytes &&
                               out.size() > deflated.size() * limits::kMaxInflateRatio;
        if (out.size() > limits::kMaxPartBytes || pastRatio) {
            inflateEnd(&z);
            throw OpenError(OpenFailure::TooLarge, path,
                            name + (pastRatio ? ": inflates to more than " + std::to_string(limits::kMaxInflateRatio) +
                                                    " times its size"
                                              : ": inflated past the part bound"));
        }
        // Input used up with room left in the buffer means nothing more can come, so the stream
        // lacks its end. When the buffer is full, zlib may still hold output, and the loop goes
        // on.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // cut off
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw OpenError(OpenFailure::Corrupt, path, name + ": deflated data damaged");
    return out;
}

}  // namespace

bool isEncryptedOds(const Source& source) {
    try {
        ZipArchive zip(source);
        const auto manifest = zip.find(kManifest);
        // A text search is enough to tell the two kinds apart; the manifest is parsed in
        // openEncryptedOds. An archive without a manifest counts as not encrypted.
        return manifest && zip.read(*manifest).find("encryption-data") != std::string::npos;
    } catch (const OpenError&) {
        return false;  // the package reader says what is wrong
    }
}

DecryptedPackage openEncryptedOds(const Source& source, const OpenOptions& options) {
    ZipArchive zip(source);
    const std::vector<EncryptedEntry> entries = ManifestReader(zip.read(kManifest), source.path).read();
    std::map<std::string, std::string> stored;
    const EncryptedEntry* wholePackage = nullptr;
    for (const auto& x : entries) {
        if (x.name == "encrypted-package") wholePackage = &x;
        // only what the reader reads; the rest stays encrypted
        if (x.name == "encrypted-package" || x.name == "content.xml" || x.name == "styles.xml")
            stored[x.name] = zip.read(x.name);
    }
    // The manifest may encrypt only entries that are not read here, which leaves nothing to test a
    // password on. Past this line at least one entry has its name in `stored`, so the find_if
    // below cannot come up empty.
    if (stored.empty()) throw OpenError(OpenFailure::Corrupt, source.path, "no encrypted content.xml");
    // the one entry a wrong password shows in first: the inner package, else content.xml
    const EncryptedEntry& first = wholePackage ? *wholePackage
                                               : *std::find_if(entries.begin(), entries.end(), [&](const auto& x) {
                                                     return stored.count(x.name) != 0;
                                                 });
    // The winning attempt already holds the decrypted entry, so it is inflated below without
    // deriving the key again. With no inner package, `first` is whichever of content.xml and
    // styles.xml the manifest lists earlier.
    auto unlocked = unlockWith(source.path, options, false, "encrypted OpenDocument package",
                               [&](const Secret& password) { return decryptEntry(first, stored[first.name], password); });
    const std::string firstPlain = inflated(unlocked.value, source.path, first.name);
    // The inner package is itself a complete zip, so it goes back as it is.
    if (wholePackage) return {std::vector<unsigned char>(firstPlain.begin(), firstPlain.end()), std::move(unlocked.password)};

    std::vector<std::pair<std::string, std::string>> parts;
    // OpenDocument wants the mimetype entry first and uncompressed; zipInMemory keeps the order of
    // the parts and stores this one.
    parts.emplace_back("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    parts.emplace_back(first.name, firstPlain);
    for (const auto& x : entries) {
        if (&x == &first || !stored.count(x.name)) continue;
        // This entry has its own salt and parameters, so its key is derived anew. The password has
        // already opened `first`, hence a failure here counts as damage, not as a wrong password.
        const auto plain = decryptEntry(x, stored[x.name], *unlocked.password);
        if (!plain) throw OpenError(OpenFailure::Corrupt, source.path, x.name + ": does not decrypt with the password");
        parts.emplace_back(x.name, inflated(*plain, source.path, x.name));
    }
    // entries stored plain that the reader reads
    for (const char* name : {"content.xml", "styles.xml"})
        if (!stored.count(name) && zip.contains(name)) parts.emplace_back(name, zip.read(name));
    const std::string zipped = zipInMemory(parts);
    return {std::vector<unsigned char>(zipped.begin(), zipped.end()), std::move(unlocked.password)};
}

}  // namespace soronea::excel::crypto
