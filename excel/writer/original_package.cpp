/*
 * Maps the workbook's file again, compares its stamp with the one in the model when that is known,
 * copies the bytes out, and opens an encrypted container with the workbook's own password.
 */
#include "excel/writer/original_package.h"

#include "excel/container/ole_container.h"
#include "excel/crypto/encrypted_package.h"
#include "excel/crypto/password_list.h"
#include "excel/input_file.h"
#include "excel/open_error.h"
#include "excel/source.h"
#include "excel/writer/painted_copy.h"

namespace soronea::excel::writer {

// A file that shrinks while it is read is no longer the original either.
std::string readOriginalPackage(const WorkbookData& workbook) {
    try {
        const MappedFile file(workbook.path);
        if (workbook.stamp.known && file.stamp() != workbook.stamp)
            throw SaveError(SaveFailure::SourceChanged, workbook.path, "size, time or contents");
        const Source source = file.source();
        std::string bytes(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
        // Asked after the copy is made: an earlier check would miss a file cut short during the
        // copy.
        if (!file.intact()) throw SaveError(SaveFailure::SourceChanged, workbook.path, "shrank while it was read");
        // The eight bytes mark an OLE compound file, which an old .xls is too, so the second test
        // picks out those that hold an encrypted package; the rest are returned as read.
        if (source.bytes.size() >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0 &&
            xls::holdsEncryptedPackage(source)) {
            // a protected package: the one the workbook was read from is inside
            crypto::PasswordList same({workbook.password ? *workbook.password : crypto::Secret()});
            const auto plain = crypto::openEncryptedPackage(source, OpenOptions{.passwords = &same});
            return std::string(plain.bytes.begin(), plain.bytes.end());
        }
        return bytes;
    } catch (const OpenError& e) {
        throw SaveError(SaveFailure::SourceUnreadable, workbook.path, e.where());
    }
}


}  // namespace soronea::excel::writer
