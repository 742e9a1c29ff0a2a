#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "excel/crypto/ooxml_encrypt.h"
#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/workbook_reader.h"
#include "excel/xls/ole_container.h"
#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

using namespace soronea::excel;
namespace fs = std::filesystem;

namespace {

struct Streams {
    std::string info, package;
};

// The two streams of a package encrypted with "pw".
Streams encryptedStreams() {
    const auto dir = soronea::test::scratchDir();
    const std::string plain = (dir / "plain.xlsx").string();
    soronea::test::protectedXlsx(plain, "unused");  // writes the plain workbook too
    const std::string sealed = crypto::encryptPackage(soronea::test::readText(plain), crypto::Secret("pw"));
    const Source s{"sealed", {reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size()}};
    const auto info = xls::readOleStream(s, "EncryptionInfo");
    const auto package = xls::readOleStream(s, "EncryptedPackage");
    return {std::string(info->begin(), info->end()), std::string(package->begin(), package->end())};
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The reason and the place the reader gives for the streams, opened with "pw".
OpenError refusal(const Streams& st) {
    const std::string bytes = xls::writeOleStreams({{"EncryptionInfo", st.info}, {"EncryptedPackage", st.package}});
    const auto path = soronea::test::scratchDir() / "hostile.xlsx";
    std::ofstream(path, std::ios::binary) << bytes;
    crypto::PasswordList pw({crypto::Secret("pw")});
    try {
        readWorkbook(path.string(), OpenOptions{.passwords = &pw});
    } catch (const OpenError& e) {
        return e;
    }
    return OpenError(OpenFailure::NotFound, path.string(), "opened");
}

}  // namespace

// Encryption parameters outside what the format allows or past the bounds, a package
// smaller or larger than it states and a tampered integrity HMAC are each refused with
// their reason, before any long key derivation; the untouched package opens.
TEST(HostileEncryption, EachBreakageIsRefusedWithItsReason) {
    const Streams good = encryptedStreams();
    std::string smaller = good.package, larger = good.package + std::string(3 * 4096, 'x'), tampered = good.package;
    smaller[1] = static_cast<char>(smaller[1] + 0x10);  // states 4096 bytes more than it holds
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        Streams streams;
        OpenFailure failure;
        const char* where;  // a part of the place the refusal names
    };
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
    EXPECT_EQ(refusal(good).failure(), OpenFailure::NotFound);  // it opened
}
