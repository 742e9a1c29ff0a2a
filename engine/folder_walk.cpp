#include "engine/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "excel/formats.h"
#include "excel/path_extension.h"

namespace soronea::engine {
namespace {

namespace fs = std::filesystem;

std::string reasonOf(const std::error_code& ec) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) return "アクセスが拒否されました";
    if (ec == std::errc::no_such_file_or_directory) return "見つかりません";
    if (ec == std::errc::too_many_symbolic_link_levels) return "リンクが循環しています";
    return ec.message();
}

class Walker {
public:
    explicit Walker(std::vector<FolderFile>& out) : out_(out) {}

    // Walks `dir` (shown as `rel`, empty for the root); false with `ec` set when it cannot be read.
    bool walk(const fs::path& dir, const std::string& rel, std::error_code& ec) {
        const fs::path real = fs::canonical(dir, ec);
        if (ec) return false;
        // A folder already on the way down is a link loop.
        if (!open_.insert(real.string()).second) {
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return false;
        }
        fs::directory_iterator it(dir, ec);
        if (ec) {
            open_.erase(real.string());
            return false;
        }
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            const fs::directory_entry& e = *it;
            const std::string name = e.path().filename().string();
            const std::string path = rel.empty() ? name : rel + "/" + name;
            std::error_code sec;
            const fs::file_status st = e.status(sec);  // follows links
            if (sec) {
                // A dangling link or one into a loop of links.
                out_.push_back({path, FolderFile::Kind::Unreadable, reasonOf(sec)});
                continue;
            }
            if (fs::is_directory(st)) {
                std::error_code dec;
                if (!walk(e.path(), path, dec))
                    out_.push_back({path, FolderFile::Kind::Unreadable, "フォルダーを読めません：" + reasonOf(dec)});
            } else if (!isWorkbookName(name)) {
                out_.push_back({path, FolderFile::Kind::Other, {}});
            } else if (!fs::is_regular_file(st)) {
                out_.push_back({path, FolderFile::Kind::Unreadable, "通常のファイルではありません"});
            } else {
                out_.push_back({path, FolderFile::Kind::Workbook, {}});
            }
        }
        open_.erase(real.string());
        if (ec) {
            // The listing broke off part way: what was read stays, the folder says why.
            out_.push_back({rel, FolderFile::Kind::Unreadable, "フォルダーを読めません：" + reasonOf(ec)});
            ec.clear();
        }
        return true;
    }

private:
    std::vector<FolderFile>& out_;
    std::set<std::string> open_;
};

}  // namespace

bool isWorkbookName(const std::string& name) {
    // the office suite's owner file of an open workbook ("~$見積書.xlsx") holds a user name
    if (name.starts_with("~$")) return false;
    const std::string ext = excel::lowerExtension(name);
    if (ext.empty()) return false;
    for (const excel::WorkbookFormat& f : excel::workbookFormats())
        if (std::find(f.extensions.begin(), f.extensions.end(), ext) != f.extensions.end()) return true;
    return false;
}

FolderListing listFolder(const std::string& root) {
    FolderListing listing;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        listing.failure = "フォルダー「" + root + "」を読めません：" + (ec ? reasonOf(ec) : "フォルダーではありません");
        return listing;
    }
    Walker walker(listing.files);
    if (!walker.walk(root, {}, ec)) {
        listing.failure = "フォルダー「" + root + "」を読めません：" + reasonOf(ec);
        listing.files.clear();
        return listing;
    }
    std::sort(listing.files.begin(), listing.files.end(),
              [](const FolderFile& a, const FolderFile& b) { return a.path < b.path; });
    return listing;
}

}  // namespace soronea::engine
