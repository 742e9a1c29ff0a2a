/*
 * Builds one pair of folders for comparison tests and hands the same path to every caller. The
 * Python script writes the workbooks first, which also creates both sides; the LibreOffice files,
 * the FIFO and the links are then added to those folders. A writer that reports failure ends the
 * build with an empty path.
 */
#include "tests/support/folder_tree.h"

#include <sys/stat.h>

#include <fstream>

#include "tests/support/corpus.h"
#include "tests/support/protected_fixtures.h"

namespace soronea::test {
namespace {

namespace fs = std::filesystem;

// Both halves of broken.xlsx are cut from one saved file, so the two sides hold identical bytes.
constexpr const char* kBooks = R"PY(
import os, sys
from openpyxl import Workbook
root = sys.argv[1]
def book(path, cells):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    wb = Workbook()
    ws = wb.active
    ws.title = "表"
    for ref, v in cells.items():
        ws[ref] = v
    wb.save(path)
base = {"A1": "品名", "B1": "数", "A2": "りんご", "B2": 1}
for side, b2, quote in (("one", 1, "v2"), ("two", 2, "v3")):
    d = os.path.join(root, side)
    book(os.path.join(d, "same.xlsx"), base)
    book(os.path.join(d, "sub", "changed.xlsx"), dict(base, B2=b2))
    book(os.path.join(d, "quotes", "見積書_" + quote + ".xlsx"), dict(base, A1="見積 " + quote))
    with open(os.path.join(d, "notes.md"), "w") as f:
        f.write("# notes\n")
book(os.path.join(root, "one", "sub", "deep", "removed.xlsx"), base)
book(os.path.join(root, "two", "added.xlsx"), base)
data = open(os.path.join(root, "one", "same.xlsx"), "rb").read()
for side in ("one", "two"):
    with open(os.path.join(root, side, "broken.xlsx"), "wb") as f:
        f.write(data[: len(data) // 2])
)PY";

}  // namespace

fs::path folderTree() {
    // The static runs the build once per process, and an empty result is remembered too; only an
    // exception makes the next call try again.
    static const fs::path root = []() -> fs::path {
        const fs::path r = scratchDir();
        if (runPython(kBooks, {r.string()}) != 0) return {};
        const fs::path lo = r / "lo";
        fs::create_directories(lo);
        if (!libreOfficeProtected(lo.string(), kFolderTreePassword)) return {};
        for (const char* side : {"one", "two"}) {
            fs::create_directories(r / side / "lo");
            for (const char* name : {"plain.xls", "aes.ods"}) fs::copy_file(lo / name, r / side / "lo" / name);
        }
        if (::mkfifo((r / "one" / "pipe.xlsx").c_str(), 0600) != 0) return {};
        fs::create_directories(r / "one" / "links");
        // The target is relative to the folder holding the link, so ".." in one/links leads back
        // to "one" and forms a cycle.
        fs::create_directory_symlink("..", r / "one" / "links" / "loop");
        fs::create_symlink("nowhere.xlsx", r / "two" / "gone.xlsx");
        return r;
    }();
    return root;
}

}  // namespace soronea::test
