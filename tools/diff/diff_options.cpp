/*
 * Turns the command line into DiffOptions, or into an error text and no options. parseDiffOptions
 * walks the arguments once from left to right: names without a leading "--" are collected as
 * files, its own options are handled in the chain, and what is left goes to takeNoiseArgument
 * before it is called unknown. Because settings are changed in the order given, a later option
 * overrides an earlier one. The number of files is checked only at the end, when the mode is
 * known.
 */
#include "tools/diff/diff_options.h"

#include <charconv>
#include <string_view>

#include "tools/common/criteria_list.h"
#include "tools/diff/noise_arguments.h"

namespace soronea::tools {
namespace {

// Accepts three names in lower case, or six hex digits with or without "#".
std::optional<std::int32_t> parseColor(std::string_view s) {
    if (s == "red") return engine::kColorRed;
    if (s == "green") return engine::kColorGreen;
    if (s == "blue") return engine::kColorBlue;
    if (s.starts_with('#')) s.remove_prefix(1);
    // Exactly six digits are required, so short forms such as "F80" are refused.
    if (s.size() != 6) return std::nullopt;
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    // from_chars stops at the first character that is no hex digit; the end check refuses such
    // text, for example "12G456".
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    // RRGGBB as written on the web; the workbook colour is red + 256 * green + 65536 * blue.
    const unsigned r = v >> 16, g = (v >> 8) & 0xFF, b = v & 0xFF;
    // "#FF8000" has r = 255, g = 128 and b = 0, which gives 255 + 256 * 128 = 33023.
    return static_cast<std::int32_t>(r + 256 * g + 65536 * b);
}

// Splits "1:2,Data:Daten" into {"1", "2"} and {"Data", "Daten"}. The entries stay text here, since
// whether one is a name or a number is settled only once the workbook's sheets are known. On
// false, `out` may already hold earlier entries.
bool parseSheets(std::string_view list, std::vector<SheetChoice>& out) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // For the last item comma is npos, and substr then takes all the rest.
        const std::string_view item = list.substr(0, comma);
        // The first colon divides the entry, and both halves must be non-empty: ":2" and "1:" are
        // refused.
        const auto colon = item.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == item.size()) return false;
        out.push_back({std::string(item.substr(0, colon)), std::string(item.substr(colon + 1))});
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // An empty list is an error here, because an empty `sheets` means pairing by name.
    return !out.empty();
}

}  // namespace

// Returns a string literal, so the pointer stays valid and nobody frees it. main prints it for
// --help and also after the message of a parse error.
const char* diffUsage() {
    return "使い方：soronea-diff [オプション] ファイル1 ファイル2\n"
           "        soronea-diff [オプション] フォルダー1 フォルダー2\n"
           "        soronea-diff --git パス 旧ファイル 旧ハッシュ 旧モード 新ファイル 新ハッシュ 新モード\n"
           "        soronea-diff --textconv ファイル\n"
           "\n"
           "2つのブックをシートごと、セルごとに比較し、相違のあるセルを一覧表示します。\n"
           "同じ名前のシートどうしを比較します（順序はファイル1のとおり）。\n"
           "\n"
           "オプション：\n"
           "  --sheets 1:2,Data:Daten   比較するシートの組（番号または名前）\n"
           "  --criteria value,size,bold,font,formula,stored\n"
           "                            比較対象（テキスト・サイズ・太さ・フォント・数式・保存値。既定は value）\n"
           "  --align                   挿入・削除された行と列を揃えて比較する\n"
           "  --key 列                  キー列（列記号または見出し。カンマ区切り、auto で自動）で行を対応させる\n"
           "  --color red|blue|green|RRGGBB\n"
           "                            比較色（塗りつぶしの色。既定は red）\n"
           "  --tolerance 数値          差がこの値以下の数値を同じとみなす（絶対許容差）\n"
           "  --relative-tolerance 数値 差が大きい方の絶対値のこの割合以下の数値を同じとみなす（0〜1）\n"
           "  --ignore-case             大文字と小文字を区別しない\n"
           "  --ignore-space[=all]      前後の空白を無視する（=all：全ての空白。全角の空白も）\n"
           "  --ignore-width            全角と半角を区別しない（英数字・記号・カタカナ）\n"
           "  --ignore-kana             ひらがなとカタカナを区別しない\n"
           "  --ignore 'Sheet1!A1:C10,売上!D:D,メモ'\n"
           "                            比較しないシート・範囲・列（列は見出しでも）\n"
           "  --ignore-hidden           非表示の行と列を比較しない\n"
           "  --settings ファイル       保存した設定を読み込む（後に書いたオプションがそれを変える）\n"
           "  --format text|json|csv    出力の形式（既定は text）\n"
           "  --quiet                   何も出力せず、終了コードだけを返す\n"
           "  --paint フォルダ          相違を塗りつぶした両ファイルのコピーを指定のフォルダに保存する\n"
           "  --password-file ファイル  パスワードを記載したファイル（1行に1つ。順に試す）\n"
           "  --similar-names           フォルダーの比較で、片方にだけあるブックを同じフォルダーの\n"
           "                            よく似た名前のブックと組にする\n"
           "  --jobs N                  フォルダーの比較で同時に比較する組の数（既定は CPU の数）\n"
           "  --git                     Git の外部 diff ツールとして動作する（常に終了コード 0）\n"
           "  --textconv ファイル       ブックの内容をテキストで出力する（Git の textconv 用）\n"
           "  --help                    このヘルプを表示する\n"
           "  --version                 バージョン情報を表示する\n"
           "\n"
           "終了コード：0 相違なし、1 相違あり（フォルダーでは片方だけのブックも）、2 エラー\n";
}

std::optional<DiffOptions> parseDiffOptions(int argc, char** argv, std::string& error) {
    DiffOptions o;
    // Gets an option's value from "--key=A" or from the next argument, as in "--key A". In the
    // second form it moves the loop's own `i` on, so that the value is not read again as a file.
    // The next argument is taken whatever it looks like, even if it starts with "--".
    auto value = [&](int& i, std::string_view name, std::string_view arg) -> std::optional<std::string> {
        const std::string eq = std::string(name) + "=";
        // "--format=" yields an empty string, not a missing value; whether that is acceptable is
        // up to each option.
        if (arg.starts_with(eq)) return std::string(arg.substr(eq.size()));
        if (i + 1 >= argc) {
            error = std::string(name) + " には値が必要です。";
            return std::nullopt;
        }
        return std::string(argv[++i]);
    };
    // The name must end the argument or be followed by "=", so "--colors" does not pass for
    // "--color".
    auto is = [](std::string_view arg, std::string_view name) {
        return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
    };
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only two dashes mark an option, so a name such as "-a.xlsx" counts as a file.
        if (optionsEnded || !arg.starts_with("--")) {
            o.files.emplace_back(arg);
        } else if (arg == "--") {
            // From here on every argument is a file, which allows file names that start with "--".
            optionsEnded = true;
        } else if (arg == "--help") {
            o.mode = Mode::Help;
        } else if (arg == "--version") {
            o.mode = Mode::Version;
        } else if (arg == "--git") {
            o.mode = Mode::Git;
        } else if (arg == "--align") {
            o.settings.alignRowsAndColumns = true;
        } else if (arg == "--similar-names") {
            o.similarNames = true;
        } else if (is(arg, "--jobs")) {
            const auto v = value(i, "--jobs", arg);
            if (!v) return std::nullopt;
            int n = 0;
            const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
            // The end check refuses trailing text such as "4x", and an out-of-range number sets
            // ec.
            if (ec != std::errc() || end != v->data() + v->size() || n < 1 || n > 1024) {
                error = "--jobs には 1 から 1024 の数を指定します: " + *v;
                return std::nullopt;
            }
            o.jobs = n;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (is(arg, "--textconv")) {
            o.mode = Mode::Textconv;
            // "--textconv" has 10 characters, so the file after "=" starts at 11. Written with a
            // space, the file arrives as an ordinary argument on the next turn of the loop.
            if (arg != "--textconv") o.files.emplace_back(arg.substr(11));
        } else if (is(arg, "--criteria")) {
            const auto v = value(i, "--criteria", arg);
            if (!v) return std::nullopt;
            // The criteria go straight into o.settings, where a later --settings would replace
            // them.
            if (!parseCriteria(*v, o.settings)) {
                error = criteriaErrorText(*v);
                return std::nullopt;
            }
        } else if (is(arg, "--key")) {
            const auto v = value(i, "--key", arg);
            if (!v) return std::nullopt;
            // Refuses a value that is empty or made of spaces and commas only, as it names no
            // column.
            if (v->find_first_not_of(" ,") == std::string::npos) {
                error = "キー列が指定されていません（--key A,C / --key 社員番号 / --key auto）。";
                return std::nullopt;
            }
            // Keys match rows in the aligned comparison's place: columns are aligned too.
            o.settings.keyColumns = *v;
            o.settings.alignRowsAndColumns = true;
        } else if (is(arg, "--color")) {
            const auto v = value(i, "--color", arg);
            if (!v) return std::nullopt;
            const auto c = parseColor(*v);
            if (!c) {
                error = "色の指定「" + *v + "」が正しくありません。";
                return std::nullopt;
            }
            o.settings.gHighlightColor = *c;
        } else if (is(arg, "--format")) {
            const auto v = value(i, "--format", arg);
            if (!v) return std::nullopt;
            if (*v == "text")
                o.format = OutputFormat::Text;
            else if (*v == "json")
                o.format = OutputFormat::Json;
            else if (*v == "csv")
                o.format = OutputFormat::Csv;
            else {
                error = "出力形式の指定「" + *v + "」が正しくありません。";
                return std::nullopt;
            }
        } else if (is(arg, "--sheets")) {
            const auto v = value(i, "--sheets", arg);
            if (!v) return std::nullopt;
            // parseSheets appends, so giving --sheets twice compares the pairs of both lists.
            if (!parseSheets(*v, o.sheets)) {
                error = "シートの指定「" + *v + "」が正しくありません。";
                return std::nullopt;
            }
        } else if (is(arg, "--password-file")) {
            const auto v = value(i, "--password-file", arg);
            if (!v) return std::nullopt;
            o.passwordFile = *v;
        } else if (is(arg, "--paint")) {
            const auto v = value(i, "--paint", arg);
            if (!v) return std::nullopt;
            o.paintDir = *v;
        } else if (const Taken t = takeNoiseArgument(i, argc, argv, o.settings, error); t != Taken::No) {
            // On Failed, `error` has been set by the callee. On Yes, `i` already stands on the
            // option's value if that was a separate argument.
            if (t == Taken::Failed) return std::nullopt;
        } else {
            error = "不明なオプションです：" + std::string(arg) + "。";
            return std::nullopt;
        }
    }
    // Git mode takes the seven arguments shown in the usage text, textconv one file, and a
    // comparison two files or folders.
    const std::size_t wanted = o.mode == Mode::Git ? 7 : o.mode == Mode::Textconv ? 1 : 2;
    // Help and version are answered whatever files were named.
    if (o.mode != Mode::Help && o.mode != Mode::Version && o.files.size() != wanted) {
        error = o.mode == Mode::Git       ? "--git には Git の7つの引数が必要です。"
                : o.mode == Mode::Textconv ? "--textconv にはファイルを1つ指定してください。"
                                           : "比較するファイルを2つ指定してください。";
        return std::nullopt;
    }
    return o;
}

}  // namespace soronea::tools
