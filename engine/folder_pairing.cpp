/*
 * Merges two folder listings into one list of lines in path order, each saying whether a path is a
 * pair, one-sided, not compared or unreadable. The merge walks both listings in step and so needs
 * them sorted by path. With SimilarNames a second pass takes the one-sided workbooks that are
 * left, scores their names within each folder by edit distance, and joins the best matches into
 * pairs.
 */
#include "engine/folder_pairing.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "excel/path_extension.h"

namespace soronea::engine {
namespace {

// The code points of a UTF-8 text, so that a kanji counts as one character.
std::u32string codePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The first byte gives the sequence length, and the shifted mask strips its length bits.
        // For 見 (E8 A6 8B) n is 3, E8 & 0F gives 8, and the two following bytes add six bits each:
        // 0x226, then 0x898B.
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : c & (0x7F >> n);
        // The bound on i + k keeps a sequence cut short at the end of the text from reading past
        // it.
        for (int k = 1; k < n && i + k < s.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(v);
        i += n;
    }
    return out;
}

// Levenshtein distance with a single row: after round i, row[j] is the distance between the first
// i characters of a and the first j of b. Time grows with the product of the lengths, memory with
// b alone.
std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous round's value here; it is kept because the next
            // column needs it as its diagonal.
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// A path without a slash lies in the root, whose folder is the empty string.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the length of ext is used, so a lowered extension also cuts off one written in capitals.
std::string stemOf(const std::string& name, const std::string& ext) { return name.substr(0, name.size() - ext.size()); }

// Pairs the names left on each side within each folder, the most similar first; ties go
// to the names first in path order.
void pairSimilar(std::vector<FolderEntry>& lines) {
    std::map<std::string, std::vector<std::size_t>> left1, left2;  // by folder
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == FolderEntry::Kind::OnlyIn1) left1[folderOf(lines[i].path)].push_back(i);
        if (lines[i].kind == FolderEntry::Kind::OnlyIn2) left2[folderOf(lines[i].path)].push_back(i);
    }
    // Marks the side 2 lines taken into a pair. They are removed only at the end, since the
    // candidates refer to lines by index.
    std::vector<bool> gone(lines.size(), false);
    for (const auto& [folder, ones] : left1) {
        const auto twos = left2.find(folder);
        if (twos == left2.end()) continue;
        std::vector<std::tuple<double, std::size_t, std::size_t>> candidates;
        for (std::size_t a : ones)
            for (std::size_t b : twos->second) {
                const double s = nameSimilarity(nameOf(lines[a].path), nameOf(lines[b].path));
                // The similarity is negated so that an ascending sort puts the best first, then
                // the lower indices. Six-character stems differing in one character score 1 - 1/6,
                // about 0.83, and qualify; three differing characters give 0.5 and do not.
                if (s >= kSimilarNameThreshold) candidates.emplace_back(-s, a, b);
            }
        std::sort(candidates.begin(), candidates.end());
        for (const auto& [negative, a, b] : candidates) {
            // Each line is used at most once: a side 1 line that was taken is already a Pair, a
            // side 2 line is marked in gone.
            if (lines[a].kind != FolderEntry::Kind::OnlyIn1 || gone[b]) continue;
            lines[a].kind = FolderEntry::Kind::Pair;
            lines[a].pairedWith = lines[b].path;
            gone[b] = true;
        }
    }
    std::vector<FolderEntry> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!gone[i]) kept.push_back(std::move(lines[i]));
    lines = std::move(kept);
}

}  // namespace

double nameSimilarity(const std::string& name1, const std::string& name2) {
    const std::string ext1 = excel::lowerExtension(name1), ext2 = excel::lowerExtension(name2);
    if (ext1 != ext2) return 0;
    const std::u32string a = codePoints(stemOf(name1, ext1)), b = codePoints(stemOf(name2, ext2));
    const std::size_t longer = std::max(a.size(), b.size());
    // Two empty stems count as equal, which also avoids dividing by zero.
    if (longer == 0) return 1;
    return 1.0 - static_cast<double>(editDistance(a, b)) / static_cast<double>(longer);
}

std::vector<FolderEntry> pairFolders(const FolderListing& side1, const FolderListing& side2, NamePairing pairing) {
    using Kind = FolderEntry::Kind;
    std::vector<FolderEntry> lines;
    auto i = side1.files.begin(), j = side2.files.begin();
    auto one = [](const FolderFile& f, Kind onlyKind) -> FolderEntry {
        const char* side = onlyKind == Kind::OnlyIn1 ? "1" : "2";
        switch (f.kind) {
        case FolderFile::Kind::Workbook: return {onlyKind, f.path, {}, {}};
        case FolderFile::Kind::Other: return {Kind::NotCompared, f.path, {}, {}};
        case FolderFile::Kind::Unreadable: break;
        }
        return {Kind::Unreadable, f.path, {}, "フォルダー" + std::string(side) + "：" + f.error};
    };
    // The smaller path is taken first, so a, c against b, c gives a as OnlyIn1, b as OnlyIn2 and c
    // as a pair. The comparison must be the one the listings were sorted by, or equal paths would
    // miss each other.
    while (i != side1.files.end() || j != side2.files.end()) {
        if (j == side2.files.end() || (i != side1.files.end() && i->path < j->path)) {
            lines.push_back(one(*i++, Kind::OnlyIn1));
        } else if (i == side1.files.end() || j->path < i->path) {
            lines.push_back(one(*j++, Kind::OnlyIn2));
        } else {
            // The same path on both sides.
            if (i->kind == FolderFile::Kind::Unreadable || j->kind == FolderFile::Kind::Unreadable) {
                // One unreadable side is enough to rule out a comparison; if both are, side 1's
                // error is the one shown.
                const bool first = i->kind == FolderFile::Kind::Unreadable;
                lines.push_back({Kind::Unreadable, i->path, {},
                                 "フォルダー" + std::string(first ? "1" : "2") + "：" + (first ? i->error : j->error)});
            } else if (i->kind == FolderFile::Kind::Workbook && j->kind == FolderFile::Kind::Workbook) {
                // pairedWith stays empty for equal paths; the report code takes a filled one as
                // the sign of a similar-name pair.
                lines.push_back({Kind::Pair, i->path, {}, {}});
            } else {
                lines.push_back({Kind::NotCompared, i->path, {}, {}});
            }
            ++i;
            ++j;
        }
    }
    if (pairing == NamePairing::SimilarNames) pairSimilar(lines);
    return lines;
}

}  // namespace soronea::engine
