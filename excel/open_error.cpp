/*
 * Gives each failure its user-facing sentence and builds the exception text from path, reason and
 * place.
 */
#include "excel/open_error.h"

namespace soronea::excel {

std::string reasonText(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::NotFound: return "ファイルが見つかりません";
    case OpenFailure::AccessDenied: return "アクセスが拒否されました";
    case OpenFailure::Encrypted: return "パスワードで保護されています";
    case OpenFailure::WrongPassword: return "パスワードが違います";
    case OpenFailure::Unsupported: return "対応していない形式です";
    case OpenFailure::Corrupt: return "ファイルが壊れています";
    case OpenFailure::TooLarge: return "ファイルが大きすぎます";
    case OpenFailure::NotAFile: return "ファイルではありません";
    }
    // Reached only by a value outside the enumerators; it reads as Corrupt.
    return "ファイルが壊れています";
}

// The base is initialised before the members, so the message is built before path and where are
// moved from.
OpenError::OpenError(OpenFailure failure, std::string path, std::string where)
    : std::runtime_error(path + ": " + reasonText(failure) + (where.empty() ? "" : " (" + where + ")")),
      failure_(failure), path_(std::move(path)), where_(std::move(where)) {}

}  // namespace soronea::excel
