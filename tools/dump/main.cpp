// soronea-dump: the engine's view of a workbook as text, for tests, debugging and
// benchmarks.
//   soronea-dump [--why] FILE          sheets and cells
//   soronea-dump [--why] --names FILE  sheet names only
//   soronea-dump --styles FILE         also the formats, notes, merges and hidden lines
//   soronea-dump --compare ...         a comparison run (see compare_command.h)
// A protected file takes its password from --password-file PATH (one a line, each tried
// in turn), SORONEA_PASSWORD1, or the terminal; never from the command line itself.
// On failure nothing reaches stdout; stderr gets the status line text (and with
// --why the path and the place in the file), and the exit code is 2. With --why, a
// formula that did not decode gets a line on stderr saying why.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tools/common/command_line_passwords.h"
#include "tools/common/password_file.h"
#include "tools/dump/compare_command.h"
#include "tools/dump/dump_format.h"

namespace {

constexpr const char* kUsage =
    "使い方：soronea-dump [--why] [--names] [--styles] [--password-file ファイル] [--] ファイル\n"
    "        soronea-dump --compare ファイル1 ファイル2 シート1 シート2 [オプション]\n"
    "\n"
    "ブックの内容をエンジンが読み込んだとおりにテキストで出力します（シート、セルごとに1行）。\n"
    "\n"
    "オプション：\n"
    "  --names                   シート名だけを出力する\n"
    "  --styles                  書式（文字色、塗りつぶし、罫線、配置、表示形式など）、コメント、\n"
    "                            セル結合、非表示の行と列も出力する\n"
    "  --why                     開けないとき、ファイルのどこが原因かも表示する\n"
    "                            （読めない数式 #FORMULA? の理由も標準エラーに出力する）\n"
    "  --password-file ファイル  パスワードを記載したファイル（1行に1つ。順に試す）\n"
    "  --compare                 2つのシートを比較し、塗りつぶすセルを出力する\n"
    "  --help                    このヘルプを表示する\n"
    "  --                        これより後はファイル名（- で始まる名前のため）\n"
    "\n"
    "終了コード：0 成功、2 エラー\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}


}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--compare") == 0) return runCompareCommand(argc - 1, argv + 1);

    bool names = false, why = false, styles = false;
    const char* file = nullptr;
    soronea::tools::CommandLinePasswords passwords;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        if (!optionsEnded && std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return 0;
        }
        if (optionsEnded) {
            if (file) return usage();
            file = argv[i];
        } else if (std::strcmp(argv[i], "--") == 0) optionsEnded = true;
        else if (std::strcmp(argv[i], "--names") == 0) names = true;
        else if (std::strcmp(argv[i], "--why") == 0) why = true;
        else if (std::strcmp(argv[i], "--styles") == 0) styles = true;
        else if (std::strcmp(argv[i], "--password-file") == 0 && i + 1 < argc) {
            try {
                passwords.readPasswordFile(argv[++i]);
            } catch (const std::exception& e) {
                std::cerr << soronea::tools::passwordFileFailureText(e) << '\n';
                return 2;
            }
        }
        else if (!file) file = argv[i];
        else return usage();
    }
    if (!file) return usage();

    soronea::tools::CommandLinePasswords::Side side1(passwords, soronea::engine::Side::One);
    const soronea::excel::OpenOptions options{.passwords = &side1};
    try {
        if (names) {
            soronea::dump::writeSheetNames(soronea::excel::readSheetNames(file, options), stdout);
        } else {
            const auto data = soronea::excel::readWorkbook(file, options);
            soronea::dump::writeWorkbook(*data, stdout);
            if (styles) soronea::dump::writeStyles(*data, stdout);
            if (why) soronea::dump::writeFormulaProblems(*data, stderr);
        }
    } catch (const soronea::excel::OpenError& e) {
        // The only failure a reader has.
        std::cerr << soronea::dump::failureText(e.failure()) << '\n';
        if (why) std::cerr << e.what() << '\n';
        return 2;
    }
    if (std::fflush(stdout) != 0) return 2;
    return 0;
}
