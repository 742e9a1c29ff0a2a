#include "excel/workbook_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "excel/crypto/encrypted_package.h"
#include "excel/crypto/ods_encryption.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/readers.h"
#include "excel/container/ole_container.h"
#include "excel/container/zip_archive.h"

namespace soronea::excel {
namespace {

enum class Kind { Zip, Ole2, Ods, FlatOds, XmlSpreadsheet, Text, Unknown };

bool startsWith(std::span<const unsigned char> b, std::string_view magic) {
    return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

// An OpenDocument package whose mimetype entry is missing or not first still has its
// content.xml, and no [Content_Types].xml as an OOXML package has.
bool isOpenDocumentPackage(const Source& s) {
    try {
        const ZipArchive zip(s);
        return !zip.contains("[Content_Types].xml") && zip.contains("content.xml");
    } catch (const OpenError&) {
        return false;  // the zip reader of the format chosen says what is wrong
    }
}

Kind kindOf(const Source& s) {
    const auto b = s.bytes;
    if (startsWith(b, "PK\x03\x04") || startsWith(b, "PK\x05\x06")) {
        // An OpenDocument package names its type in a first, stored "mimetype" entry.
        constexpr std::string_view odsType = "application/vnd.oasis.opendocument.spreadsheet";
        const std::string_view head(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 200));
        if (head.find("mimetype") != std::string_view::npos && head.find(odsType) != std::string_view::npos)
            return Kind::Ods;
        return isOpenDocumentPackage(s) ? Kind::Ods : Kind::Zip;
    }
    if (startsWith(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Kind::Ole2;
    // Excel 2.x-4.0 files are a bare BIFF stream: BOF record 0x0009, 0x0209 or 0x0409
    // of a few bytes, then a sheet type; the .xls reader reads those too.
    if (b.size() >= 8 && (b[0] == 0x09 && (b[1] == 0x00 || b[1] == 0x02 || b[1] == 0x04)) && b[3] == 0 &&
        b[2] >= 4 && b[2] <= 16)
        return Kind::Ole2;
    const std::string ext = lowerExtension(s.path);
    // whatever its name says: business systems write it as .xls and .xml alike
    if (looksLikeXmlSpreadsheet(b)) return Kind::XmlSpreadsheet;
    if (ext == ".fods") return Kind::FlatOds;
    if (ext == ".csv" || ext == ".txt" || ext == ".tsv") return Kind::Text;
    // A flat OpenDocument file under another name still says so near its start.
    const std::string_view head(reinterpret_cast<const char*>(b.data()), std::min<std::size_t>(b.size(), 4096));
    if (head.find("<office:document") != std::string_view::npos) return Kind::FlatOds;
    return Kind::Unknown;
}

bool isOle2Container(const Source& s) { return startsWith(s.bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

// Only OpenError leaves a reader: a fault inside one (an index past a table a hostile
// file declared, a length no container holds) is the file's, and says so with its path.
template <typename Read>
auto typedFailures(const std::string& path, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const OpenError&) {
        throw;
    } catch (const ReadStopped&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw OpenError(OpenFailure::TooLarge, path, "out of memory");
    } catch (const std::exception& e) {
        throw OpenError(OpenFailure::Corrupt, path, e.what());
    }
}

std::unique_ptr<WorkbookData> readAnyWorkbook(const Source& source, const OpenOptions& options);
std::vector<std::string> readAnySheetNames(const Source& source, const OpenOptions& options);

// A protected package opened: its plain bytes read as the package they are.
std::unique_ptr<WorkbookData> readDecrypted(const Source& outer, crypto::DecryptedPackage plain) {
    const Source inner{outer.path, plain.bytes, outer.watch};
    auto wb = readAnyWorkbook(inner, {});
    if (plain.password) wb->password = std::make_shared<const crypto::Secret>(std::move(*plain.password));
    return wb;
}

std::unique_ptr<WorkbookData> readAnyWorkbook(const Source& source, const OpenOptions& options) {
    switch (kindOf(source)) {
    case Kind::Zip: return readXlsx(source);
    case Kind::Ole2:
        if (isOle2Container(source) && xls::holdsEncryptedPackage(source))
            return readDecrypted(source, crypto::openEncryptedPackage(source, options));
        return readXls(source, options);
    case Kind::Ods:
        if (crypto::isEncryptedOds(source)) return readDecrypted(source, crypto::openEncryptedOds(source, options));
        return readOds(source);
    case Kind::FlatOds: return readFods(source);
    case Kind::XmlSpreadsheet: return readXmlSpreadsheet(source);
    case Kind::Text: return readCsv(source);
    case Kind::Unknown: break;
    }
    throw OpenError(OpenFailure::Unsupported, source.path, "unknown file type");
}

std::vector<std::string> readAnySheetNames(const Source& source, const OpenOptions& options) {
    switch (kindOf(source)) {
    case Kind::Zip: return readXlsxSheetNames(source);
    case Kind::Ole2:
        if (isOle2Container(source) && xls::holdsEncryptedPackage(source)) {
            const auto plain = crypto::openEncryptedPackage(source, options);
            return readAnySheetNames(Source{source.path, plain.bytes}, {});
        }
        return readXlsSheetNames(source, options);
    case Kind::Ods:
        if (crypto::isEncryptedOds(source)) {
            const auto plain = crypto::openEncryptedOds(source, options);
            return readAnySheetNames(Source{source.path, plain.bytes}, {});
        }
        return readOdsSheetNames(source);
    case Kind::FlatOds: return readFodsSheetNames(source);
    case Kind::XmlSpreadsheet: return readXmlSpreadsheetSheetNames(source);
    case Kind::Text: return readCsvSheetNames(source);
    case Kind::Unknown: break;
    }
    throw OpenError(OpenFailure::Unsupported, source.path, "unknown file type");
}

// Reads from a mapping that may lose pages meanwhile: whatever the reader made of
// zeros, a file that shrank under it is broken.
template <class Read>
auto readMapped(const MappedFile& file, Read read) {
    try {
        auto out = read(file.source());
        file.checkIntact();
        return out;
    } catch (...) {
        file.checkIntact();
        throw;
    }
}

}  // namespace

std::unique_ptr<WorkbookData> readWorkbook(const Source& source, const OpenOptions& options) {
    return typedFailures(source.path, [&] {
        Source watched = source;
        if (options.watch) watched.watch = options.watch;
        return readAnyWorkbook(watched, options);
    });
}

std::vector<std::string> readSheetNames(const Source& source, const OpenOptions& options) {
    return typedFailures(source.path, [&] { return readAnySheetNames(source, options); });
}

std::unique_ptr<WorkbookData> readWorkbook(const std::string& path, const OpenOptions& options) {
    return typedFailures(path, [&] {
        MappedFile file(path);
        auto wb = readMapped(file, [&](Source s) {
            s.watch = options.watch;
            return readAnyWorkbook(s, options);
        });
        if (options.watch) options.watch->check();
        wb->path = path;
        wb->stamp = file.stamp();
        file.checkIntact();
        return wb;
    });
}

std::vector<std::string> readSheetNames(const std::string& path, const OpenOptions& options) {
    return typedFailures(path, [&] {
        MappedFile file(path);
        return readMapped(file, [&](const Source& s) { return readAnySheetNames(s, options); });
    });
}

}  // namespace soronea::excel
