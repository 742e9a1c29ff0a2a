/*
 * Opens .xls bytes in full or for their sheet names alone, choosing the reader by content. Bytes
 * without the OLE2 signature must be a legacy BIFF stream or are refused as Unsupported. Otherwise
 * the workbook stream is taken out of its container first and then goes to the legacy or the BIFF
 * reader.
 */
#include <cstring>

#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xls/biff_book.h"
#include "excel/xls/biff_legacy.h"
#include "excel/container/ole_container.h"

namespace soronea::excel {
namespace {

bool isOle2(const Source& s) {
    return s.bytes.size() >= 8 && std::memcmp(s.bytes.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

}  // namespace

// Excel 2.x-4.0 wrote a bare worksheet stream; later versions put the workbook stream
// in an OLE2 container.
std::unique_ptr<WorkbookData> readXls(const Source& source, const OpenOptions& options) {
    if (!isOle2(source)) {
        if (xls::isLegacyBiff(source.bytes)) return xls::readLegacyBiff(source.bytes, source.path);
        throw OpenError(OpenFailure::Unsupported, source.path, "neither an OLE2 file nor a BIFF stream");
    }
    auto stream = xls::readWorkbookStream(source);
    // A container can hold a legacy stream too, so the test runs again on the extracted bytes,
    // before the stream is moved away.
    if (xls::isLegacyBiff(stream.bytes)) return xls::readLegacyBiff(stream.bytes, source.path);
    return xls::readBiffWorkbook(std::move(stream), source.path, options);
}

std::vector<std::string> readXlsSheetNames(const Source& source, const OpenOptions& options) {
    if (!isOle2(source)) {
        if (xls::isLegacyBiff(source.bytes)) return xls::legacyBiffSheetNames(source.bytes, source.path);
        throw OpenError(OpenFailure::Unsupported, source.path, "neither an OLE2 file nor a BIFF stream");
    }
    // Both name readers below get the bytes only up to the first EOF record, or the whole stream
    // if it has none.
    auto stream = xls::readWorkbookStream(source, true);
    if (xls::isLegacyBiff(stream.bytes)) return xls::legacyBiffSheetNames(stream.bytes, source.path);
    return xls::readBiffSheetNames(std::move(stream), source.path, options);
}

}  // namespace soronea::excel
