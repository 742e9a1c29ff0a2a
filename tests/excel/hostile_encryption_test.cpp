/*
 * Builds correctly encrypted workbooks, breaks one thing in each and checks that the reader
 * refuses it with the expected failure kind and place. The damage is done at three levels: inside
 * the two streams of an encrypted .xlsx, in the OLE directory that holds those streams, and in the
 * size to which an encrypted OpenDocument part inflates. The reader is given the right password,
 * "pw", throughout, so a refusal has to come from the damage. For .xlsx the path runs from
 * encryptedStreams through an edit of one stream to refusal, which packs the pair again and opens
 * it. Unbroken counterparts of the stream and inflation cases must open, which shows that the
 * fixtures themselves are sound.
 */
#include <gtest/gtest.h>
#include <nettle/pbkdf2.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "excel/crypto/base64.h"
#include "excel/crypto/block_cipher.h"
#include "excel/crypto/digest.h"
#include "excel/crypto/ooxml_encrypt.h"
#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/workbook_reader.h"
#include "excel/limits.h"
#include "excel/container/ole_container.h"
#include "tests/support/corpus.h"
#include "tests/support/dump_tool.h"
#include "tests/support/protected_fixtures.h"
#include "tests/support/zip_package.h"

using namespace soronea::excel;
namespace fs = std::filesystem;

namespace {

// The raw bytes of EncryptionInfo and EncryptedPackage, held as strings so that a case can edit
// them by text search or by offset.
struct Streams {
    std::string info, package;
};

// The two streams of a package encrypted with "pw".
Streams encryptedStreams() {
    const auto dir = soronea::test::scratchDir();
    const std::string plain = (dir / "plain.xlsx").string();
    soronea::test::protectedXlsx(plain, "unused");  // writes the plain workbook too
    const std::string sealed = crypto::encryptPackage(soronea::test::readText(plain), crypto::Secret("pw"));
    // The source points into `sealed` by address and length, so `sealed` has to outlive both
    // stream reads.
    const Source s{"sealed", {reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size()}};
    const auto info = xls::readOleStream(s, "EncryptionInfo");
    const auto package = xls::readOleStream(s, "EncryptedPackage");
    return {std::string(info->begin(), info->end()), std::string(package->begin(), package->end())};
}

// Changes the first occurrence only. A missing `from` fails the test instead of passing quietly:
// otherwise a change in how the attributes are written would leave the stream untouched, and the
// case would be testing a good file.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The reason and the place the reader gives for the streams, opened with "pw".
OpenError refusal(const Streams& st) {
    // Packing the edited streams into a new container keeps its directory in step with their
    // lengths, so what the reader objects to is the content of a stream and not the container.
    const std::string bytes = xls::writeOleStreams({{"EncryptionInfo", st.info}, {"EncryptedPackage", st.package}});
    const auto path = soronea::test::scratchDir() / "hostile.xlsx";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before it is read.
    std::ofstream(path, std::ios::binary) << bytes;
    crypto::PasswordList pw({crypto::Secret("pw")});
    try {
        readWorkbook(path.string(), OpenOptions{.passwords = &pw});
    } catch (const OpenError& e) {
        return e;
    }
    // No exception means the file opened. NotFound stands for that, since the file was just
    // written and no breakage here expects that kind; a case that opens by mistake therefore fails
    // its comparison.
    return OpenError(OpenFailure::NotFound, path.string(), "opened");
}

crypto::Bytes bytesOf(std::string_view s) { return {reinterpret_cast<const unsigned char*>(s.data()), s.size()}; }

std::string base64(std::string_view bytes) { return crypto::toBase64(bytesOf(bytes)); }

// Gives the 32 raw digest bytes, not hex, because the result serves directly as the PBKDF2 input
// and is base64-encoded for the checksum.
std::string sha256Of(std::string_view bytes) {
    const crypto::SecureBytes d = crypto::Digest(*crypto::hashNamed("SHA256")).of({bytesOf(bytes)});
    return std::string(d.begin(), d.end());
}

// An OpenDocument package whose content.xml, `bytes` long (one cell, then spaces), is
// deflated and encrypted with "pw" as the office suite does it: AES-256-CBC under a PBKDF2
// key of the SHA-256 of the password, with a SHA-256 checksum of its first KiB.
std::string encryptedOds(std::uint64_t bytes) {
    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content"
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"S1\"><table:table-row><table:table-cell"
        " office:value-type=\"float\" office:value=\"7\"/></table:table-row></table:table></office:spreadsheet>"
        "</office:body>";
    const std::string tail = "</office:document-content>";
    // The spaces go between the closed body and the root's end tag, where they leave the XML well
    // formed and the sheet with its one cell. `bytes` must be at least the length of head and tail
    // together, as the subtraction is unsigned.
    content.append(bytes - content.size() - tail.size(), ' ');
    content += tail;

    const std::string deflated = soronea::test::rawDeflate(content);

    const std::string salt(16, 's'), iv(16, 'i'), start = sha256Of("pw");
    std::string key(32, '\0');
    // One iteration keeps the fixture quick to build. The count, the salt and the 32-byte key size
    // must agree with what the manifest below states, or the reader would derive another key.
    pbkdf2_hmac_sha1(start.size(), reinterpret_cast<const std::uint8_t*>(start.data()), 1, salt.size(),
                     reinterpret_cast<const std::uint8_t*>(salt.data()), key.size(),
                     reinterpret_cast<std::uint8_t*>(key.data()));
    // Taken over the compressed bytes before padding and encryption. substr stops at the end when
    // there is less than 1 KiB.
    const std::string checksum = sha256Of(std::string_view(deflated).substr(0, 1024));
    std::string sealed = deflated;
    // Each padding byte holds the padding's length, and there is always some: 1000 bytes leave 8
    // over a block and get 8 bytes of value 8, while 1008 fill their blocks and get 16 bytes of
    // value 16.
    sealed.append(16 - sealed.size() % 16, static_cast<char>(16 - sealed.size() % 16));
    crypto::BlockCipher::make(crypto::CipherAlgorithm::Aes,
                              std::span(reinterpret_cast<const unsigned char*>(key.data()), key.size()))
        ->cbcEncrypt(std::span(reinterpret_cast<const unsigned char*>(iv.data()), iv.size()),
                     reinterpret_cast<unsigned char*>(sealed.data()), sealed.size());

    const std::string ns = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
    // manifest:size states the true inflated length, so the bomb does not lie about its size and
    // has to be caught by its ratio.
    const std::string manifest =
        "<manifest:manifest xmlns:manifest=\"" + ns + "\"><manifest:file-entry manifest:full-path=\"/\""
        " manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/><manifest:file-entry"
        " manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\" manifest:size=\"" +
        std::to_string(content.size()) + "\"><manifest:encryption-data manifest:checksum-type=\"" + ns +
        "#sha256-1k\" manifest:checksum=\"" + base64(checksum) +
        "\"><manifest:algorithm manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\""
        " manifest:initialisation-vector=\"" + base64(iv) +
        "\"/><manifest:start-key-generation manifest:start-key-generation-name="
        "\"http://www.w3.org/2000/09/xmldsig#sha256\" manifest:key-size=\"32\"/><manifest:key-derivation"
        " manifest:key-derivation-name=\"PBKDF2\" manifest:key-size=\"32\" manifest:iteration-count=\"1\""
        " manifest:salt=\"" + base64(salt) + "\"/></manifest:encryption-data></manifest:file-entry></manifest:manifest>";
    return soronea::test::zipBytes({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                    {"META-INF/manifest.xml", manifest},
                                    {"content.xml", sealed}});
}

}  // namespace

// An encrypted part is inflated whole once decrypted: held to the ratio of a zip part, a
// bomb of spaces is refused long before the part bound, while a small part of the same
// shape opens.
TEST(HostileEncryption, AnEncryptedOdsBombIsRefusedByItsRatio) {
    auto open = [](std::uint64_t bytes) {
        const std::string ods = encryptedOds(bytes);
        crypto::PasswordList pw({crypto::Secret("pw")});
        return readWorkbook(Source{"bomb.ods", {reinterpret_cast<const unsigned char*>(ods.data()), ods.size()}},
                            OpenOptions{.passwords = &pw});
    };
    // The same run of spaces at half of kRatioFreeBytes, which shows that strong compression alone
    // is no reason to refuse a part.
    const auto small = open(limits::kRatioFreeBytes / 2);
    ASSERT_EQ(small->sheets.size(), 1u);
    ASSERT_NE(small->sheets[0]->find(1, 1), nullptr);
    EXPECT_EQ(small->sheets[0]->find(1, 1)->number, 7);
    try {
        // Deflate can shrink data by about 1032 to 1 and a run of spaces comes close to that, so
        // 256 MiB packs into a few hundred KiB, well past the 400 times allowed.
        open(256u << 20);
        ADD_FAILURE() << "a bomb of 256 MiB opened";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.failure(), OpenFailure::TooLarge) << e.what();
        EXPECT_NE(e.where().find("content.xml: inflates to more than 400 times"), std::string::npos) << e.where();
    }
}

// Encryption parameters outside what the format allows or past the bounds, a package
// smaller or larger than it states and a tampered integrity HMAC are each refused with
// their reason, before any long key derivation; the untouched package opens.
TEST(HostileEncryption, EachBreakageIsRefusedWithItsReason) {
    const Streams good = encryptedStreams();
    std::string smaller = good.package, larger = good.package + std::string(3 * 4096, 'x'), tampered = good.package;
    // The package starts with its size as a little-endian number, so byte 1 counts in units of 256
    // and adding 0x10 adds 16 * 256 = 4096.
    smaller[1] = static_cast<char>(smaller[1] + 0x10);  // states 4096 bytes more than it holds
    // One flipped bit in the middle leaves the length and the stated size as they were, so only
    // the integrity check can notice it.
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        Streams streams;
        OpenFailure failure;
        const char* where;  // a part of the place the refusal names
    };
    // The two spin counts part the reader's own bound from the format's: 2000000 is legal but too
    // costly, hence TooLarge, while 10000001 is one past the format's 10000000, hence Corrupt. The
    // 200 key bits are whole bytes, yet AES has only 128, 192 and 256. The 5 bytes of the last
    // case cannot hold the 8-byte size.
    const std::vector<Case> cases = {
        {"spin count past the bound", {replaced(good.info, "spinCount=\"100000\"", "spinCount=\"2000000\""), good.package},
         OpenFailure::TooLarge, "spinCount 2000000 past the bound"},
        {"spin count past the format", {replaced(good.info, "spinCount=\"100000\"", "spinCount=\"10000001\""), good.package},
         OpenFailure::Corrupt, "spinCount"},
        {"key size no AES has", {replaced(good.info, "keyBits=\"256\"", "keyBits=\"200\""), good.package},
         OpenFailure::Corrupt, "keyBits 200"},
        {"hash size not the hash's", {replaced(good.info, "hashSize=\"64\"", "hashSize=\"20\""), good.package},
         OpenFailure::Corrupt, "hashSize"},
        {"unknown cipher", {replaced(good.info, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"XYZ\""), good.package},
         OpenFailure::Unsupported, "cipher XYZ"},
        {"package smaller than stated", {good.info, smaller}, OpenFailure::Corrupt, "smaller than"},
        {"package larger than stated", {good.info, larger}, OpenFailure::Corrupt, "larger than"},
        {"tampered package", {good.info, tampered}, OpenFailure::Corrupt, "integrity HMAC"},
        {"no size", {good.info, good.package.substr(0, 5)}, OpenFailure::Corrupt, "no size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OpenError e = refusal(c.streams);
        EXPECT_EQ(e.failure(), c.failure) << e.what();
        EXPECT_NE(e.where().find(c.where), std::string::npos) << e.what();
    }
    // Without this, a fixture that never opens could pass for a refusal in the cases above.
    EXPECT_EQ(refusal(good).failure(), OpenFailure::NotFound);  // it opened
}

// The container's own stated size of a stream (its directory entry's Stream Size) lies:
// libgsf leaves out the stream or cannot read it. With the right password that is a
// broken file, never "protected", and the library says nothing on our stderr.
TEST(HostileEncryption, ALyingStreamSizeInTheContainerIsABrokenFile) {
    const Streams good = encryptedStreams();
    const std::string bytes = xls::writeOleStreams({{"EncryptionInfo", good.info}, {"EncryptedPackage", good.package}});
    // Finds the directory entry by its UTF-16 name instead of following the sector chains: entries
    // are 128 bytes long and aligned to that after the 512-byte header. The size is the
    // little-endian number in the entry's last 8 bytes, so 1 << 20 is written as 00 00 10 followed
    // by five zeros.
    auto lying = [&](const std::string& stream, std::uint64_t size) {
        std::string name;
        for (char c : stream) name += {c, '\0'};
        std::string b = bytes;
        for (std::size_t at = 512; at + 128 <= b.size(); at += 128)
            if (b.compare(at, name.size(), name) == 0)
                for (int k = 0; k < 8; ++k) b[at + 120 + k] = static_cast<char>(size >> (8 * k));
        // Also catches a name that was not found, which would leave the container truthful.
        EXPECT_NE(b, bytes) << stream;
        return b;
    };
    // The sizes try both halves of the 64-bit field: 0xFFFFFFFF fills the low half, and 1 << 40
    // has a low half of zero, so it shows only to a reader that looks at the high one. 4095 is the
    // largest size that the usual 4096-byte cutoff places in the mini stream.
    const struct {
        const char* stream;
        std::uint64_t size;
    } cases[] = {
        {"EncryptedPackage", ~std::uint64_t(0)}, {"EncryptedPackage", 0xFFFFFFFFu}, {"EncryptedPackage", 1u << 20},
        {"EncryptionInfo", ~std::uint64_t(0)},   {"EncryptionInfo", 0xFFFFFFFFu},   {"EncryptionInfo", 4095},
        {"EncryptionInfo", std::uint64_t(1) << 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stream) + " " + std::to_string(c.size));
        const auto path = soronea::test::scratchDir() / "lying.xlsx";
        std::ofstream(path, std::ios::binary) << lying(c.stream, c.size);
        crypto::PasswordList pw({crypto::Secret("pw")});
        // One capture spans both ways of opening and must be collected before the next round, as
        // googletest allows a single stderr capture at a time.
        testing::internal::CaptureStderr();
        // Listing the sheet names and reading the whole workbook are separate entry points, and
        // both must report the same failure.
        for (const bool names : {false, true}) {
            try {
                if (names) readSheetNames(path.string(), OpenOptions{.passwords = &pw});
                else readWorkbook(path.string(), OpenOptions{.passwords = &pw});
                ADD_FAILURE() << "opened";
            } catch (const OpenError& e) {
                EXPECT_EQ(e.failure(), OpenFailure::Corrupt) << e.what();
                EXPECT_FALSE(e.where().empty());
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // as soronea-dump says it, the reason under --why
    const auto path = soronea::test::scratchDir() / "lying.xlsx";
    std::ofstream(path, std::ios::binary) << lying("EncryptedPackage", ~std::uint64_t(0));
    const auto pw = soronea::test::scratchDir() / "pw.txt";
    std::ofstream(pw) << "pw\n";
    const auto run = soronea::test::runDump({"--why", "--password-file", pw.string(), path.string()});
    EXPECT_EQ(run.code, 2);
    // rfind with position 0 tests for a prefix: the message, the path and the opening bracket are
    // fixed, while the wording of the reason after it is left free.
    EXPECT_EQ(run.err.rfind("ファイル1を開けません。ファイルが破損しています。\n" + path.string() + ": ファイルが破損しています (", 0), 0u)
        << run.err;
}
