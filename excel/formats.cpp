#include "excel/formats.h"

#include <algorithm>
#include <cstring>

#include "excel/container/ole_container.h"
#include "excel/container/zip_archive.h"
#include "excel/crypto/encrypted_package.h"
#include "excel/crypto/ods_encryption.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/readers.h"

namespace soronea::excel {
namespace {

bool startsWith(std::span<const unsigned char> b, std::string_view magic) {
    return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

std::string_view head(const Source& s, std::size_t n) {
    return {reinterpret_cast<const char*>(s.bytes.data()), std::min(s.bytes.size(), n)};
}

bool hasExtension(const Source& s, std::span<const std::string_view> extensions) {
    const std::string ext = lowerExtension(s.path);
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

bool isZip(const Source& s) { return startsWith(s.bytes, "PK\x03\x04") || startsWith(s.bytes, "PK\x05\x06"); }

bool isOle2Container(const Source& s) { return startsWith(s.bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

// A protected package opened: its plain bytes read as the package they are.
std::unique_ptr<WorkbookData> readDecrypted(const Source& outer, crypto::DecryptedPackage plain) {
    const Source inner{outer.path, plain.bytes, outer.watch};
    auto wb = readByFormat(inner, {});
    if (plain.password) wb->password = std::make_shared<const crypto::Secret>(std::move(*plain.password));
    return wb;
}

// ---- OpenDocument package ---------------------------------------------------

constexpr std::string_view kOdsExtensions[] = {".ods"};

bool sniffOds(const Source& s) {
    if (!isZip(s)) return false;
    // An OpenDocument package names its type in a first, stored "mimetype" entry.
    constexpr std::string_view odsType = "application/vnd.oasis.opendocument.spreadsheet";
    const std::string_view start = head(s, 200);
    if (start.find("mimetype") != std::string_view::npos && start.find(odsType) != std::string_view::npos) return true;
    // One whose mimetype entry is missing or not first still has its content.xml, and no
    // [Content_Types].xml as an OOXML package has.
    try {
        const ZipArchive zip(s);
        return !zip.contains("[Content_Types].xml") && zip.contains("content.xml");
    } catch (const OpenError&) {
        return false;  // the zip reader of the format chosen says what is wrong
    }
}

std::unique_ptr<WorkbookData> readOdsPackage(const Source& source, const OpenOptions& options) {
    if (crypto::isEncryptedOds(source)) return readDecrypted(source, crypto::openEncryptedOds(source, options));
    return readOds(source);
}

std::vector<std::string> odsPackageSheetNames(const Source& source, const OpenOptions& options) {
    if (crypto::isEncryptedOds(source)) {
        const auto plain = crypto::openEncryptedOds(source, options);
        return sheetNamesByFormat(Source{source.path, plain.bytes}, {});
    }
    return readOdsSheetNames(source);
}

// ---- OOXML packages ---------------------------------------------------------

constexpr std::string_view kXlsbExtensions[] = {".xlsb"};
constexpr std::string_view kXlsxExtensions[] = {".xlsx", ".xlsm", ".xltx"};

bool sniffXlsb(const Source& s) {
    if (!isZip(s)) return false;
    try {
        return holdsBinaryWorkbook(Source{s.path, s.bytes});
    } catch (const OpenError&) {
        return false;  // the .xlsx reader says what is wrong with the package
    }
}

std::unique_ptr<WorkbookData> readXlsbFile(const Source& source, const OpenOptions&) { return readXlsb(source); }
std::vector<std::string> xlsbSheetNames(const Source& source, const OpenOptions&) {
    return readXlsbSheetNames(source);
}
std::unique_ptr<WorkbookData> readXlsxFile(const Source& source, const OpenOptions&) { return readXlsx(source); }
std::vector<std::string> xlsxSheetNames(const Source& source, const OpenOptions&) {
    return readXlsxSheetNames(source);
}

// An OOXML package encrypted into a compound file, whatever it is called.
bool sniffEncryptedPackage(const Source& s) { return isOle2Container(s) && xls::holdsEncryptedPackage(s); }

std::unique_ptr<WorkbookData> readEncryptedPackage(const Source& source, const OpenOptions& options) {
    return readDecrypted(source, crypto::openEncryptedPackage(source, options));
}

std::vector<std::string> encryptedPackageSheetNames(const Source& source, const OpenOptions& options) {
    const auto plain = crypto::openEncryptedPackage(source, options);
    return sheetNamesByFormat(Source{source.path, plain.bytes}, {});
}

// ---- BIFF -------------------------------------------------------------------

constexpr std::string_view kXlsExtensions[] = {".xls"};

bool sniffXls(const Source& s) {
    if (isOle2Container(s)) return true;
    // Excel 2.x-4.0 files are a bare BIFF stream: BOF record 0x0009, 0x0209 or 0x0409
    // of a few bytes, then a sheet type; the .xls reader reads those too.
    const auto b = s.bytes;
    return b.size() >= 8 && (b[0] == 0x09 && (b[1] == 0x00 || b[1] == 0x02 || b[1] == 0x04)) && b[3] == 0 &&
           b[2] >= 4 && b[2] <= 16;
}

// ---- XML and text -----------------------------------------------------------

constexpr std::string_view kXmlSpreadsheetExtensions[] = {".xml"};
constexpr std::string_view kFodsExtensions[] = {".fods"};
constexpr std::string_view kTextExtensions[] = {".csv", ".txt", ".tsv"};

// whatever its name says: business systems write it as .xls and .xml alike
bool sniffXmlSpreadsheet(const Source& s) { return looksLikeXmlSpreadsheet(s.bytes); }

std::unique_ptr<WorkbookData> readXmlSpreadsheetFile(const Source& source, const OpenOptions&) {
    return readXmlSpreadsheet(source);
}
std::vector<std::string> xmlSpreadsheetSheetNames(const Source& source, const OpenOptions&) {
    return readXmlSpreadsheetSheetNames(source);
}

// A flat OpenDocument file under another name than a text file's still says so near its start.
bool sniffFods(const Source& s) {
    if (hasExtension(s, kFodsExtensions)) return true;
    return !hasExtension(s, kTextExtensions) && head(s, 4096).find("<office:document") != std::string_view::npos;
}

std::unique_ptr<WorkbookData> readFodsFile(const Source& source, const OpenOptions&) { return readFods(source); }
std::vector<std::string> fodsSheetNames(const Source& source, const OpenOptions&) {
    return readFodsSheetNames(source);
}

bool sniffText(const Source& s) { return hasExtension(s, kTextExtensions); }

std::unique_ptr<WorkbookData> readText(const Source& source, const OpenOptions&) { return readCsv(source); }
std::vector<std::string> textSheetNames(const Source& source, const OpenOptions&) {
    return readCsvSheetNames(source);
}

constexpr WorkbookFormat kFormats[] = {
    {"OpenDocument spreadsheet", kOdsExtensions, sniffOds, odsPackageSheetNames, readOdsPackage},
    {"Excel binary workbook", kXlsbExtensions, sniffXlsb, xlsbSheetNames, readXlsbFile},
    {"Excel workbook", kXlsxExtensions, isZip, xlsxSheetNames, readXlsxFile},
    {"encrypted OOXML package", {}, sniffEncryptedPackage, encryptedPackageSheetNames, readEncryptedPackage},
    {"Excel 97-2003 workbook", kXlsExtensions, sniffXls, readXlsSheetNames, readXls},
    {"XML Spreadsheet 2003", kXmlSpreadsheetExtensions, sniffXmlSpreadsheet, xmlSpreadsheetSheetNames,
     readXmlSpreadsheetFile},
    {"flat OpenDocument spreadsheet", kFodsExtensions, sniffFods, fodsSheetNames, readFodsFile},
    {"text", kTextExtensions, sniffText, textSheetNames, readText},
};

const WorkbookFormat& formatOrRefusal(const Source& source) {
    if (const WorkbookFormat* format = formatOf(source)) return *format;
    throw OpenError(OpenFailure::Unsupported, source.path, "unknown file type");
}

}  // namespace

std::span<const WorkbookFormat> workbookFormats() { return kFormats; }

const WorkbookFormat* formatOf(const Source& source) {
    for (const WorkbookFormat& format : kFormats)
        if (format.sniff(source)) return &format;
    return nullptr;
}

std::unique_ptr<WorkbookData> readByFormat(const Source& source, const OpenOptions& options) {
    return formatOrRefusal(source).read(source, options);
}

std::vector<std::string> sheetNamesByFormat(const Source& source, const OpenOptions& options) {
    return formatOrRefusal(source).sheetNames(source, options);
}

}  // namespace soronea::excel
