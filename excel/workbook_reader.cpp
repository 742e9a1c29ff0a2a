#include "excel/workbook_reader.h"

#include <new>
#include <stdexcept>

#include "excel/formats.h"
#include "excel/open_error.h"

namespace soronea::excel {
namespace {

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
        return readByFormat(watched, options);
    });
}

std::vector<std::string> readSheetNames(const Source& source, const OpenOptions& options) {
    return typedFailures(source.path, [&] { return sheetNamesByFormat(source, options); });
}

std::unique_ptr<WorkbookData> readWorkbook(const std::string& path, const OpenOptions& options) {
    return typedFailures(path, [&] {
        MappedFile file(path);
        auto wb = readMapped(file, [&](Source s) {
            s.watch = options.watch;
            return readByFormat(s, options);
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
        return readMapped(file, [&](const Source& s) { return sheetNamesByFormat(s, options); });
    });
}

}  // namespace soronea::excel
