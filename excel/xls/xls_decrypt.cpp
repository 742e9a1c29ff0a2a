/*
 * Decrypts the records that follow FILEPASS, in place. decryptAfterFilePass reads the scheme from
 * that record and builds an attempt, which turns a password into a RecordDecryptor if the stored
 * verifier matches. crypto::unlockWith takes the attempt, and the resulting decryptor is called
 * over the records from first to last. The RC4 key stream counts stream positions, headers and
 * plain bodies included, so the walk also passes over bytes it leaves unchanged; XOR keeps no
 * state between calls.
 */
#include "excel/xls/xls_decrypt.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "excel/crypto/digest.h"
#include "excel/crypto/password_attempts.h"
#include "excel/gcc_false_positive.h"
#include "excel/open_error.h"

namespace soronea::excel::xls {
namespace {

constexpr std::size_t kBlock = 1024;

using KeyOfBlock = std::function<std::vector<unsigned char>(std::uint32_t block)>;

// The RC4 key stream of the encrypted stream, re-keyed every 1024 bytes by block number.
class Rc4Stream {
public:
    explicit Rc4Stream(KeyOfBlock key) : key_(std::move(key)) {}

    // Applies the key stream for stream positions [pos, pos + n); data null: only advance.
    void apply(unsigned char* data, std::size_t pos, std::size_t n) {
        // Works in pieces that end at block borders, since each block has its own key. Ten bytes
        // from position 1020 are 4 bytes under block 0 and then 6 under block 1.
        while (n > 0) {
            const std::uint32_t block = static_cast<std::uint32_t>(pos / kBlock);
            if (block != block_ || pos != next_) seek(block, pos % kBlock);
            const std::size_t chunk = std::min(n, kBlock - pos % kBlock);
            if (data) {
                arcfour_crypt(&ctx_, chunk, data, data);
                data += chunk;
            } else {
                discard(chunk);
            }
            pos += chunk;
            next_ = pos;
            n -= chunk;
        }
    }

private:
    // RC4 has no random access: the way to an offset is to set the block's key and throw away that
    // many bytes of key stream.
    void seek(std::uint32_t block, std::size_t offset) {
        const auto k = key_(block);
        arcfour_set_key(&ctx_, k.size(), k.data());
        block_ = block;
        discard(offset);
    }
    void discard(std::size_t n) {
        unsigned char scratch[256];
        while (n > 0) {
            const std::size_t c = std::min(n, sizeof scratch);
            std::memset(scratch, 0, c);
            arcfour_crypt(&ctx_, c, scratch, scratch);
            n -= c;
        }
    }

    KeyOfBlock key_;
    arcfour_ctx ctx_{};
    // No block is keyed yet: the first apply, for a block such as 0, finds a difference and seeks,
    // so the context is not used before a key is set.
    std::uint32_t block_ = 0xFFFFFFFF;
    std::size_t next_ = 0;
};

// RC4 as Excel 97-2000 writes it: MD5 of the password, mixed 16 times with the salt.
KeyOfBlock rc4Key(const unsigned char* salt, const crypto::Secret& password) {
    const auto pw = password.utf16le();
    unsigned char h0[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, pw.size(), pw.data());
    md5_digest(&md5, sizeof h0, h0);
    std::vector<unsigned char> buf;
    // Each round appends 5 bytes of the password digest and the 16 of salt, so 336 bytes go into
    // the second MD5.
    for (int i = 0; i < 16; ++i) {
        buf.insert(buf.end(), h0, h0 + 5);
        buf.insert(buf.end(), salt, salt + 16);
    }
    unsigned char h1[MD5_DIGEST_SIZE];
    md5_init(&md5);
    md5_update(&md5, buf.size(), buf.data());
    md5_digest(&md5, sizeof h1, h1);
    // Only 5 bytes of this digest, 40 bits, go on into the block keys, though each block key is a
    // full 16-byte MD5. The lambda holds them by value and needs neither salt nor password later.
    std::vector<unsigned char> base(h1, h1 + 5);
    return [base](std::uint32_t block) {
        md5_ctx c;
        md5_init(&c);
        md5_update(&c, base.size(), base.data());
        const auto b = crypto::le32(block);
        md5_update(&c, b.size(), b.data());
        std::vector<unsigned char> key(MD5_DIGEST_SIZE);
        md5_digest(&c, key.size(), key.data());
        return key;
    };
}

// RC4 CryptoAPI (Excel 2002 and later): SHA-1 of salt and password, then of the block.
KeyOfBlock cryptoApiKey(const unsigned char* salt, std::uint32_t keyBits, const crypto::Secret& password) {
    const auto pw = password.utf16le();
    unsigned char h0[SHA1_DIGEST_SIZE];
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, 16, salt);
    sha1_update(&sha, pw.size(), pw.data());
    sha1_digest(&sha, sizeof h0, h0);
    std::vector<unsigned char> base(h0, h0 + sizeof h0);
    return [base, keyBits](std::uint32_t block) {
        sha1_ctx c;
        sha1_init(&c);
        sha1_update(&c, base.size(), base.data());
        const auto b = crypto::le32(block);
        sha1_update(&c, b.size(), b.data());
        unsigned char h[SHA1_DIGEST_SIZE];
        sha1_digest(&c, sizeof h, h);
        std::vector<unsigned char> key;
        if (keyBits == 40) {
            // a 40-bit key is padded with zeros to 128 bits
            SORONEA_GCC_FALSE_POSITIVE_BEGIN
            key.assign(h, h + 5);
            key.resize(16, 0);
            SORONEA_GCC_FALSE_POSITIVE_END
        } else {
            key.assign(h, h + std::min<std::size_t>(keyBits / 8, sizeof h));
        }
        return key;
    };
}

// Decrypts the stored verifier and its hash with the key of block 0, hashes the verifier and
// compares. Both go through one arcfour_crypt call because the hash uses the key stream that
// follows the verifier's 16 bytes. hashSize must be the digest's length, 16 for MD5 or 20 for
// SHA-1; buf has room for no more than 20.
bool verifierMatches(const KeyOfBlock& key, const unsigned char* encVerifier, const unsigned char* encHash,
                     std::size_t hashSize, bool sha1) {
    unsigned char buf[16 + 20];
    std::memcpy(buf, encVerifier, 16);
    std::memcpy(buf + 16, encHash, hashSize);
    const auto k = key(0);
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, k.size(), k.data());
    arcfour_crypt(&ctx, 16 + hashSize, buf, buf);
    unsigned char digest[SHA1_DIGEST_SIZE];
    if (sha1) {
        sha1_ctx c;
        sha1_init(&c);
        sha1_update(&c, 16, buf);
        sha1_digest(&c, SHA1_DIGEST_SIZE, digest);
    } else {
        md5_ctx c;
        md5_init(&c);
        md5_update(&c, 16, buf);
        md5_digest(&c, MD5_DIGEST_SIZE, digest);
    }
    return std::memcmp(digest, buf + 16, hashSize) == 0;
}

// Record types whose bodies are left as they are. The caller still runs the decryptor over them
// without data, which keeps the RC4 position right.
bool recordIsPlain(std::uint16_t id) {
    switch (id) {
    case rec::Bof:
    case rec::FilePass:
    case rec::InterfaceHdr:
    case 0x0194:  // UsrExcl
    case 0x0195:  // FileLock
    case 0x0196:  // RRDInfo
    case 0x0138:  // RRDHead
        return true;
    default: return false;
    }
}

// XOR obfuscation (method 1): a 16-byte array made from the password, and a 16-bit key
// and verifier the FILEPASS record holds to check it.
constexpr std::uint16_t kXorInitialCode[] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                             0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// Seven entries for each of 15 characters, 105 in all, matched from the end: the last character
// uses entries 98 to 104 whatever the password's length.
constexpr std::uint16_t kXorMatrix[] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4};
constexpr unsigned char kXorPad[] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

// The password as the single bytes the method works on: each character's low byte, or its
// high byte where the low one is zero; at most 15.
crypto::SecureBytes xorPasswordBytes(const crypto::Secret& password) {
    crypto::SecureBytes out;
    for (char16_t c : password.utf16()) {
        if (out.size() == 15) break;
        const auto low = static_cast<unsigned char>(c & 0xFF);
        out.push_back(low ? low : static_cast<unsigned char>(c >> 8));
    }
    return out;
}

// Starts from the code for the length and XORs in a matrix entry for each set bit among the low
// seven of each byte, from the last byte back and from bit 6 down. For the single byte 0x61, bits
// 6, 5 and 0 pick entries 104, 103 and 98: 0xE1F0 ^ 0x48C4 ^ 0x2462 ^ 0x1021 = 0x9D77.
std::uint16_t xorKey(const crypto::SecureBytes& pw) {
    if (pw.empty()) return 0;
    std::uint16_t key = kXorInitialCode[pw.size() - 1];
    int element = 0x68;
    for (std::size_t i = pw.size(); i-- > 0;) {
        unsigned char c = pw[i];
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40) key ^= kXorMatrix[element];
            c = static_cast<unsigned char>(c << 1);
        }
    }
    return key;
}

// Rotates a 15-bit value left by one before each XOR, bit 14 coming round to bit 0, over the bytes
// from last to first and then their count. The single byte 0x61 gives 0x61, then 0xC2 ^ 1 = 0xC3,
// and with the final constant 0xCE88.
std::uint16_t xorVerifier(const crypto::SecureBytes& pw) {
    std::uint16_t v = 0;
    auto step = [&](unsigned char b) {
        const std::uint16_t high = (v & 0x4000) ? 1 : 0;
        v = static_cast<std::uint16_t>((((v << 1) & 0x7FFF) | high) ^ b);
    };
    for (std::size_t i = pw.size(); i-- > 0;) step(pw[i]);
    step(static_cast<unsigned char>(pw.size()));
    return static_cast<std::uint16_t>(v ^ 0xCE4B);
}

unsigned char xorRor(unsigned char a, unsigned char b) {
    const unsigned char x = a ^ b;
    return static_cast<unsigned char>((x >> 1) | (x << 7));
}

// Mixes the password bytes, and pad bytes after them, with the key: odd positions take its high
// byte, even ones its low. pw must hold 1 to 15 bytes, because an empty one would start the pad at
// entry 15 and the last is 14; the caller turns empty passwords down first.
std::array<unsigned char, 16> xorArray(const crypto::SecureBytes& pw, std::uint16_t key) {
    std::array<unsigned char, 16> a{};
    const auto high = static_cast<unsigned char>(key >> 8), low = static_cast<unsigned char>(key & 0xFF);
    std::size_t index = pw.size();
    if (index % 2 == 1) {
        a[index] = xorRor(kXorPad[0], high);
        --index;
        a[index] = xorRor(pw[pw.size() - 1], low);
    }
    while (index > 0) {
        --index;
        a[index] = xorRor(pw[index], high);
        --index;
        a[index] = xorRor(pw[index], low);
    }
    // the rest from the pad, two bytes a step: an odd count takes the pad's first byte twice
    int at = 15, pad = 15 - static_cast<int>(pw.size());
    // With a password of one byte, positions 0 and 1 are set above and this loop fills 15 down to
    // 2 from pad entries 14 down to 1. With 15 bytes pad is 0 and nothing is left to fill.
    while (pad > 0) {
        a[static_cast<std::size_t>(at--)] = xorRor(kXorPad[pad--], high);
        a[static_cast<std::size_t>(at--)] = xorRor(kXorPad[pad--], low);
    }
    return a;
}

// Decrypts the body bytes [from, from + n) of a record whose data starts at `body` and
// holds `size` bytes.
using RecordDecryptor = std::function<void(unsigned char* stream, std::size_t body, std::size_t size, std::size_t from,
                                           std::size_t n)>;

RecordDecryptor rc4Records(KeyOfBlock key) {
    // Shared, because copying a std::function copies what it holds: copies of the decryptor then
    // advance one key stream together instead of each its own.
    auto rc4 = std::make_shared<Rc4Stream>(std::move(key));
    return [rc4](unsigned char* stream, std::size_t, std::size_t, std::size_t from, std::size_t n) {
        rc4->apply(stream ? stream + from : nullptr, from, n);
    };
}

RecordDecryptor xorRecords(std::array<unsigned char, 16> array) {
    return [array](unsigned char* stream, std::size_t body, std::size_t size, std::size_t from, std::size_t n) {
        if (!stream) return;
        // the array position runs on from the record's end offset, not its start
        for (std::size_t i = from; i < from + n; ++i) {
            // Undoes the XOR, then rotates left by three bits. In a 10-byte body at offset 100 the
            // first byte takes array entry (100 + 10) % 16 = 14. size is the whole body's length
            // even when from starts inside it, as for BoundSheet.
            const unsigned char x = stream[i] ^ array[(i + size) % 16];
            stream[i] = static_cast<unsigned char>((x >> 5) | (x << 3));
        }
        (void)body;
    };
}

}  // namespace

std::optional<crypto::Secret> decryptAfterFilePass(std::vector<unsigned char>& stream, const Record& fp, int biff,
                                                   const std::string& path, const OpenOptions& options) {
    auto refuse = [&](const std::string& why) {
        throw OpenError(OpenFailure::Unsupported, path, where(fp, why));
    };
    const auto d = fp.data;
    std::function<std::optional<RecordDecryptor>(const crypto::Secret&)> attempt;
    std::string scheme;
    // BIFF5 knows only XOR obfuscation and states no type; BIFF8 starts with the type
    const bool xorBiff5 = biff < 8;
    const std::uint16_t type = xorBiff5 ? 0 : (fp.size() >= 2 ? u16(d.data()) : 0xFFFF);
    if (!xorBiff5 && fp.size() < 2) corrupt(path, fp, "FILEPASS too short");
    if (type == 0) {
        const std::size_t at = xorBiff5 ? 0 : 2;
        if (fp.size() < at + 4) corrupt(path, fp, "FILEPASS too short");
        const std::uint16_t key = u16(d.data() + at), verifier = u16(d.data() + at + 2);
        scheme = "XOR obfuscation";
        attempt = [key, verifier](const crypto::Secret& password) -> std::optional<RecordDecryptor> {
            const auto pw = xorPasswordBytes(password);
            if (pw.empty() || xorKey(pw) != key || xorVerifier(pw) != verifier) return std::nullopt;
            return xorRecords(xorArray(pw, key));
        };
    } else if (type == 1) {
        if (fp.size() < 6) corrupt(path, fp, "FILEPASS too short");
        const std::uint16_t major = u16(d.data() + 2), minor = u16(d.data() + 4);
        if (major == 1) {
            // After the 6 bytes of type and version come 16 each of salt, encrypted verifier and
            // encrypted hash, at 6, 22 and 38.
            if (fp.size() < 6 + 48) corrupt(path, fp, "FILEPASS too short");
            scheme = "RC4";
            attempt = [d](const crypto::Secret& password) -> std::optional<RecordDecryptor> {
                auto key = rc4Key(d.data() + 6, password);
                if (!verifierMatches(key, d.data() + 22, d.data() + 38, 16, false)) return std::nullopt;
                return rc4Records(std::move(key));
            };
        } else if ((major == 2 || major == 3 || major == 4) && minor == 2) {
            if (fp.size() < 14) corrupt(path, fp, "FILEPASS too short");
            const std::uint32_t headerSize = u32(d.data() + 10);
            const std::size_t header = 14;
            // The header must reach past the key size field read below, and after it must fit the
            // salt size, salt, verifier, hash size and 20-byte hash. With the minimum of 32 that
            // takes 14 + 32 + 60 = 106 bytes.
            if (headerSize < 32 || header + headerSize + 4 + 16 + 16 + 4 + 20 > fp.size())
                corrupt(path, fp, "FILEPASS CryptoAPI header");
            const std::uint32_t algId = u32(d.data() + header + 8);
            if (algId != 0 && algId != 0x6801) refuse("CryptoAPI with a cipher other than RC4");
            std::uint32_t keyBits = u32(d.data() + header + 16);
            // Zero means 40 bits here, and 40 takes the zero-padded branch of cryptoApiKey.
            if (keyBits == 0) keyBits = 40;
            if (keyBits < 40 || keyBits > 128 || keyBits % 8) corrupt(path, fp, "FILEPASS key size");
            const std::size_t v = header + headerSize;
            const std::uint32_t saltSize = u32(d.data() + v);
            if (saltSize != 16) corrupt(path, fp, "FILEPASS salt size");
            const unsigned char* salt = d.data() + v + 4;
            const unsigned char* encVerifier = salt + 16;
            const std::uint32_t hashSize = u32(encVerifier + 16);
            if (hashSize != 20) corrupt(path, fp, "FILEPASS verifier hash size");
            scheme = "RC4 CryptoAPI";
            attempt = [=](const crypto::Secret& password) -> std::optional<RecordDecryptor> {
                auto key = cryptoApiKey(salt, keyBits, password);
                if (!verifierMatches(key, encVerifier, encVerifier + 20, 20, true)) return std::nullopt;
                return rc4Records(std::move(key));
            };
        } else {
            refuse("unknown RC4 version");
        }
    } else {
        refuse("unknown encryption");
    }

    auto unlocked = crypto::unlockWith(path, options, true, where(fp, scheme), attempt);
    const RecordDecryptor& decrypt = unlocked.value;
    unsigned char* const s = stream.data();
    // The first record after FILEPASS. RC4 positions count from the start of the stream, not from
    // here: position 1500 is byte 476 of block 1.
    std::size_t pos = fp.offset + 4 + fp.size();
    while (pos + 4 <= stream.size()) {
        const std::uint16_t id = u16(s + pos);
        const std::size_t len = u16(s + pos + 2);
        if (pos + 4 + len > stream.size()) break;  // the record walk reports it
        // Record headers are stored plain, but their 4 bytes use up key stream.
        decrypt(nullptr, pos, len, pos, 4);
        const std::size_t body = pos + 4;
        if (recordIsPlain(id)) {
            decrypt(nullptr, body, len, body, len);
        } else if (id == rec::BoundSheet && len >= 4) {
            // Reached only with len of 4 or more, so len - 4 below cannot wrap; a shorter
            // BoundSheet is decrypted whole.
            decrypt(nullptr, body, len, body, 4);  // the substream offset stays plain
            decrypt(s, body, len, body + 4, len - 4);
        } else {
            decrypt(s, body, len, body, len);
        }
        pos = body + len;
    }
    return std::move(unlocked.password);
}

}  // namespace soronea::excel::xls
