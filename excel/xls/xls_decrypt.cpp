#include "excel/xls/xls_decrypt.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <array>
#include <cstring>
#include <functional>

#include "excel/open_error.h"

namespace soronea::excel::xls {
namespace {

constexpr std::size_t kBlock = 1024;

std::vector<unsigned char> utf16le(const std::u16string& password) {
    std::vector<unsigned char> out;
    for (char16_t c : password) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

std::array<unsigned char, 4> le32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}

using KeyOfBlock = std::function<std::vector<unsigned char>(std::uint32_t block)>;

// The RC4 key stream of the encrypted stream, re-keyed every 1024 bytes by block number.
class Rc4Stream {
public:
    explicit Rc4Stream(KeyOfBlock key) : key_(std::move(key)) {}

    // Applies the key stream for stream positions [pos, pos + n); data null: only advance.
    void apply(unsigned char* data, std::size_t pos, std::size_t n) {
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
    std::uint32_t block_ = 0xFFFFFFFF;
    std::size_t next_ = 0;
};

// RC4 as Excel 97-2000 writes it: MD5 of the password, mixed 16 times with the salt.
KeyOfBlock rc4Key(const unsigned char* salt, const std::u16string& password) {
    const auto pw = utf16le(password);
    unsigned char h0[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, pw.size(), pw.data());
    md5_digest(&md5, sizeof h0, h0);
    std::vector<unsigned char> buf;
    for (int i = 0; i < 16; ++i) {
        buf.insert(buf.end(), h0, h0 + 5);
        buf.insert(buf.end(), salt, salt + 16);
    }
    unsigned char h1[MD5_DIGEST_SIZE];
    md5_init(&md5);
    md5_update(&md5, buf.size(), buf.data());
    md5_digest(&md5, sizeof h1, h1);
    std::vector<unsigned char> base(h1, h1 + 5);
    return [base](std::uint32_t block) {
        md5_ctx c;
        md5_init(&c);
        md5_update(&c, base.size(), base.data());
        const auto b = le32(block);
        md5_update(&c, b.size(), b.data());
        std::vector<unsigned char> key(MD5_DIGEST_SIZE);
        md5_digest(&c, key.size(), key.data());
        return key;
    };
}

// RC4 CryptoAPI (Excel 2002 and later): SHA-1 of salt and password, then of the block.
KeyOfBlock cryptoApiKey(const unsigned char* salt, std::uint32_t keyBits, const std::u16string& password) {
    const auto pw = utf16le(password);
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
        const auto b = le32(block);
        sha1_update(&c, b.size(), b.data());
        unsigned char h[SHA1_DIGEST_SIZE];
        sha1_digest(&c, sizeof h, h);
        std::vector<unsigned char> key;
        if (keyBits == 40) {
            // a 40-bit key is padded with zeros to 128 bits
            key.assign(h, h + 5);
            key.resize(16, 0);
        } else {
            key.assign(h, h + std::min<std::size_t>(keyBits / 8, sizeof h));
        }
        return key;
    };
}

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

}  // namespace

void decryptAfterFilePass(std::vector<unsigned char>& stream, const Record& fp, int biff, const std::string& path,
                          const std::u16string& password) {
    auto refuse = [&](const std::string& why) {
        throw OpenError(OpenFailure::Encrypted, path, where(fp, why));
    };
    const auto d = fp.data;
    if (biff < 8) refuse("XOR obfuscation");  // the only scheme before BIFF8
    if (fp.size() < 2) corrupt(path, fp, "FILEPASS too short");
    const std::uint16_t type = u16(d.data());
    if (type == 0) refuse("XOR obfuscation");
    if (type != 1 || fp.size() < 6) refuse("unknown encryption");
    const std::uint16_t major = u16(d.data() + 2), minor = u16(d.data() + 4);

    KeyOfBlock key;
    if (major == 1) {
        if (fp.size() < 6 + 48) corrupt(path, fp, "FILEPASS too short");
        const unsigned char* salt = d.data() + 6;
        key = rc4Key(salt, password);
        if (!verifierMatches(key, d.data() + 22, d.data() + 38, 16, false)) refuse("RC4, not the default password");
    } else if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        if (fp.size() < 14) corrupt(path, fp, "FILEPASS too short");
        const std::uint32_t headerSize = u32(d.data() + 10);
        const std::size_t header = 14;
        if (headerSize < 32 || header + headerSize + 4 + 16 + 16 + 4 + 20 > fp.size())
            corrupt(path, fp, "FILEPASS CryptoAPI header");
        const std::uint32_t algId = u32(d.data() + header + 8);
        if (algId != 0 && algId != 0x6801) refuse("CryptoAPI with a cipher other than RC4");
        std::uint32_t keyBits = u32(d.data() + header + 16);
        if (keyBits == 0) keyBits = 40;
        if (keyBits < 40 || keyBits > 160 || keyBits % 8) corrupt(path, fp, "FILEPASS key size");
        const std::size_t v = header + headerSize;
        const std::uint32_t saltSize = u32(d.data() + v);
        if (saltSize != 16) corrupt(path, fp, "FILEPASS salt size");
        const unsigned char* salt = d.data() + v + 4;
        const unsigned char* encVerifier = salt + 16;
        const std::uint32_t hashSize = u32(encVerifier + 16);
        if (hashSize != 20) corrupt(path, fp, "FILEPASS verifier hash size");
        key = cryptoApiKey(salt, keyBits, password);
        if (!verifierMatches(key, encVerifier, encVerifier + 20, 20, true))
            refuse("RC4 CryptoAPI, not the default password");
    } else {
        refuse("unknown RC4 version");
    }

    Rc4Stream rc4(key);
    std::size_t pos = fp.offset + 4 + fp.size();
    while (pos + 4 <= stream.size()) {
        const std::uint16_t id = u16(stream.data() + pos);
        const std::size_t len = u16(stream.data() + pos + 2);
        if (pos + 4 + len > stream.size()) break;  // the record walk reports it
        rc4.apply(nullptr, pos, 4);
        const std::size_t body = pos + 4;
        if (recordIsPlain(id)) {
            rc4.apply(nullptr, body, len);
        } else if (id == rec::BoundSheet && len >= 4) {
            rc4.apply(nullptr, body, 4);  // the substream offset stays plain
            rc4.apply(stream.data() + body + 4, body + 4, len - 4);
        } else {
            rc4.apply(stream.data() + body, body, len);
        }
        pos = body + len;
    }
}

}  // namespace soronea::excel::xls
