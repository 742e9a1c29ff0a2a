/*
 * Turns a SaveFailure into its Japanese sentence and composes the message of SaveError from it.
 */
#include "excel/writer/painted_copy.h"

namespace soronea::excel {

std::string saveReasonText(SaveFailure failure) {
    switch (failure) {
    case SaveFailure::SourceUnreadable: return "元のファイルを読み込めません";
    case SaveFailure::SourceChanged: return "元のファイルは開いた後に変更されています";
    case SaveFailure::WriteFailed: return "書き込めません";
    case SaveFailure::AccessDenied: return "アクセスが拒否されました";
    case SaveFailure::NoFolder: return "保存先のフォルダが見つかりません";
    case SaveFailure::DiskFull: return "ディスクの空き容量が足りません";
    case SaveFailure::FileTooLarge: return "ファイルサイズの上限を超えます";
    case SaveFailure::ForeignLink: return "他のユーザーが置いたリンクの先には書き込みません";
    }
    // Reached only by a value outside the enumerators.
    return "書き込めません";
}

// The message is composed before path and detail are moved into the members. An empty detail
// leaves out the brackets.
SaveError::SaveError(SaveFailure failure, std::string path, std::string detail)
    : std::runtime_error(path + ": " + saveReasonText(failure) + (detail.empty() ? "" : " (" + detail + ")")),
      failure_(failure), path_(std::move(path)), detail_(std::move(detail)) {}

}  // namespace soronea::excel
