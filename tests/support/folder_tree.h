#pragma once
#include <filesystem>

namespace soronea::test {

// Two folders "one" and "two" below a fresh scratch folder, written by openpyxl and
// headless LibreOffice, holding each case a folder run meets:
//   same.xlsx                 the same workbook on both sides
//   sub/changed.xlsx          B2 1 → 2 (one difference)
//   sub/deep/removed.xlsx     on side 1 only
//   added.xlsx                on side 2 only
//   quotes/見積書_v2.xlsx      side 1, and quotes/見積書_v3.xlsx side 2: A1 differs
//   lo/plain.xls, lo/aes.ods  LibreOffice's, the same on both sides; aes.ods protected
//                             with kFolderTreePassword
//   broken.xlsx               the same truncated package on both sides
//   notes.md                  no workbook, on both sides
//   pipe.xlsx                 a FIFO, side 1 only
//   links/loop                a link to side 1's root, side 1 only
//   gone.xlsx                 a dangling link, side 2 only
// Empty when a writer is missing.
std::filesystem::path folderTree();

inline constexpr const char* kFolderTreePassword = "pass-フォルダー";

}  // namespace soronea::test
