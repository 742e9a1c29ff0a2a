// BIFF workbooks that SheetJS, an independent writer, wrote and that are then altered by
// hand where the point is a record or a stream: XOR obfuscation, which no writer at hand
// produces, and a file holding both streams a workbook may stand in.
#include <gtest/gtest.h>

#include <string>

#include "excel/crypto/password_list.h"
#include "excel/open_error.h"
#include "excel/workbook_reader.h"
#include "tests/support/corpus.h"
#include "tests/support/open_failure.h"

using namespace soronea::excel;

namespace {

// XOR obfuscation (method 1) of MS-OFFCRYPTO 2.3.7 applied to the workbook stream after a
// FILEPASS record, the key, verifier and array made by officecrypto-tool's own functions;
// officecrypto-tool then reads the cells back, so the file is one its decoder accepts.
const char* kScript = R"JS(
const fs = require('fs');
const XLSX = require('xlsx');
const officeCrypto = require('officecrypto-tool');
const CFB = XLSX.CFB;
const [dir] = process.argv.slice(2);

function biff8(rows) {
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), 'Data');
  return CFB.read(XLSX.write(wb, {bookType: 'biff8', type: 'buffer'}), {type: 'buffer'});
}
function records(s) {
  const out = [];
  for (let at = 0; at + 4 <= s.length;) {
    const num = s.readUInt16LE(at), size = s.readUInt16LE(at + 2);
    out.push({num, size, at});
    at += 4 + size;
  }
  return out;
}

const src = fs.readFileSync(require.resolve('officecrypto-tool/src/crypto/xor_obfuscation.js'), 'utf8');
const xor = {};
new Function('exports', src + '\nexports.key = createXorKeyMethod1; exports.array = cryptoCreateXorArrayMethod1;')(xor);
const password = 'Soronea';
const key = xor.key(password);
let verifier = 0;
while (!xor.verifyPassword(password, verifier)) ++verifier;
const array = xor.array(password);

const book = biff8([['secret', 42], ['二行目', 3.5]]);
const plain = Buffer.from(CFB.find(book, 'Workbook').content);
const bof = records(plain)[0];
const filePass = Buffer.alloc(10);
filePass.writeUInt16LE(0x002F, 0); filePass.writeUInt16LE(6, 2);
filePass.writeUInt16LE(0, 4); filePass.writeUInt16LE(key, 6); filePass.writeUInt16LE(verifier, 8);
const s = Buffer.concat([plain.subarray(0, 4 + bof.size), filePass, plain.subarray(4 + bof.size)]);
const plainRecords = [0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138];
for (const r of records(s)) {
  if (plainRecords.includes(r.num)) continue;
  let from = r.at + 4;
  if (r.num === 0x0085) { s.writeUInt32LE(s.readUInt32LE(from) + 10, from); from += 4; }  // lbPlyPos stays plain
  for (let i = from; i < r.at + 4 + r.size; ++i) {
    const p = s[i];
    s[i] = (((p << 5) | (p >> 3)) & 0xFF) ^ array[(i + r.size) % 16];
  }
}
const stream = CFB.find(book, 'Workbook');
stream.content = s;
stream.size = s.length;
const file = Buffer.from(CFB.write(book, {type: 'buffer'}));
fs.writeFileSync(dir + '/xor.xls', file);

// Both streams a BIFF workbook may stand in, each with a cell of its own.
const doubled = biff8([['from Workbook']]);
CFB.utils.cfb_add(doubled, 'Book', Buffer.from(CFB.find(biff8([['from Book']]), 'Workbook').content));
fs.writeFileSync(dir + '/doubled.xls', Buffer.from(CFB.write(doubled, {type: 'buffer'})));

// officecrypto-tool, an independent reader of the obfuscation, gets the cells back.
officeCrypto.decrypt(file, {password}).then((plainFile) => {
  const back = XLSX.read(plainFile, {type: 'buffer'});
  const data = back.Sheets[back.SheetNames[0]];
  if (data.A1.v !== 'secret' || data.B2.v !== 3.5) {
    console.error('officecrypto-tool reads ' + JSON.stringify(data));
    process.exit(1);
  }
});
)JS";

// Both tests call this, and the script runs only on the first call. A run that yields an empty
// path is remembered as well, so each test stops at its own assertion and node is not started
// again.
const std::string& fixtureDir() {
    static const std::string dir = soronea::test::writtenByNode(kScript);
    return dir;
}

// Reads from the first sheet, with rows and columns counted from 1, so (1, 1) is the cell the
// script fills as A1. A workbook without sheets makes at(0) throw, which fails the calling test.
std::string textAt(const WorkbookData& wb, std::uint32_t row, std::uint32_t col) {
    const Value v = wb.value(*wb.sheets.at(0), row, col);
    // A cell of another kind gives a marker that matches no expected text, so a mistyped cell
    // shows up in the failure message instead of passing as an empty string.
    return v.kind == ValueKind::Text ? std::string(v.text) : "<not text>";
}

}  // namespace

TEST(XlsByHand, AnXorObfuscatedWorkbookOpensWithItsPasswordOnly) {
    // The assertion is fatal because an empty directory would turn the path below into "/xor.xls"
    // and hide the real cause behind a failed open.
    ASSERT_FALSE(fixtureDir().empty()) << "SheetJS and officecrypto-tool did not write the fixtures (run scripts/setup)";
    const std::string path = fixtureDir() + "/xor.xls";
    // The options take the address of the list, so the list has to outlive the call to
    // readWorkbook.
    crypto::PasswordList right({crypto::Secret("Soronea")});
    const auto wb = readWorkbook(path, OpenOptions{&right});
    ASSERT_EQ(wb->sheets.size(), 1u);
    EXPECT_EQ(wb->sheets[0]->name, "Data");
    EXPECT_EQ(textAt(*wb, 1, 1), "secret");
    // The exact comparison is sound here because 42 and 3.5 both have exact binary forms.
    EXPECT_EQ(wb->value(*wb->sheets[0], 1, 2).number, 42);
    // These characters lie outside Latin-1, so BIFF8 stores them as 16-bit units. The check covers
    // such a string after the XOR step, next to the plain ASCII one in row 1.
    EXPECT_EQ(textAt(*wb, 2, 1), "二行目");
    EXPECT_EQ(wb->value(*wb->sheets[0], 2, 2).number, 3.5);

    // No password list is given here, and the expected reason is Encrypted. Below, a list without
    // the right password must give WrongPassword, so a caller can tell the two cases apart.
    EXPECT_EQ(soronea::test::failureOf(path), OpenFailure::Encrypted);
    // Differs from the right password only in the case of its first letter, so a check that
    // ignored case would fail here.
    crypto::PasswordList wrong({crypto::Secret("soronea")});
    try {
        readWorkbook(path, OpenOptions{&wrong});
        // Reached only when nothing was thrown; without this line a successful open would pass
        // unnoticed.
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const OpenError& e) {
        EXPECT_EQ(e.failure(), OpenFailure::WrongPassword);
    }
}

// The script puts BIFF8 content in both streams, so only the stream name and the cell text differ.
// A reader that preferred Book would return "from Book" for A1.
TEST(XlsByHand, TheWorkbookStreamWinsOverABookStreamBesideIt) {
    ASSERT_FALSE(fixtureDir().empty()) << "SheetJS did not write the fixtures (run scripts/setup)";
    const auto wb = readWorkbook(fixtureDir() + "/doubled.xls");
    EXPECT_EQ(textAt(*wb, 1, 1), "from Workbook");
}
