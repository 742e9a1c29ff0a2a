/*
 * Builds the message of a failed open: the path, the reason, then the place in parentheses unless
 * it is empty.
 */
#include "excel/open_error.h"

namespace soronea::excel {

std::string reasonText(OpenFailure failure) {
    switch (failure) {
    case OpenFailure::NotFound: return "ファイルが見つかりません";
    case OpenFailure::AccessDenied: return "アクセスが拒否されました";
    case OpenFailure::Encrypted: return "パスワードで保護されています";
    case OpenFailure::WrongPassword: return "パスワードが正しくありません";
    case OpenFailure::Unsupported: return "対応していないファイル形式です";
    case OpenFailure::Corrupt: return "ファイルが破損しています";
    case OpenFailure::TooLarge: return "ファイルが大きすぎます";
    case OpenFailure::NotAFile: return "通常のファイルではありません";
    }
    // Reached only by a value outside the enumerators, which then reads as Corrupt.
    return "ファイルが破損しています";
}

// The base is initialised first, so the message copies path and where before the members move from
// them.
OpenError::OpenError(OpenFailure failure, std::string path, std::string where)
    : std::runtime_error(path + ": " + reasonText(failure) + (where.empty() ? "" : " (" + where + ")")),
      failure_(failure), path_(std::move(path)), where_(std::move(where)) {}

}  // namespace soronea::excel
