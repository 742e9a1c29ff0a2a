/*
 * Tests saving a workbook with marked cells painted, either by patching the package it was read
 * from or by writing a new .xlsx from the model. A test makes or finds an original, gets a
 * WorkbookData for it (built by hand or read), calls paint on its sheets and saves. Many then hand
 * the copy to a Python script whose exit code is the verdict. The paints travel twice, through the
 * model and as JSON for the script, and the two must agree. The later tests turn to what surrounds
 * a save: changed sources, symbolic links and leftover temporary files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "excel/open_error.h"
#include "excel/workbook_data.h"
#include "excel/workbook_reader.h"
#include "excel/writer/painted_copy.h"
#include "tests/support/corpus.h"

using namespace soronea::excel;
namespace fs = std::filesystem;
using soronea::test::runPython;
using soronea::test::scratchDir;

namespace {

// Checks a painted copy against its original with python3-openpyxl.
//   argv: original, copy, painted (JSON [[sheet, "B3", "FFFFFF00"], ...]),
//         changed parts (JSON list, or null to skip comparing the parts)
// Every cell of the original keeps its value, number format, font, border and
// alignment; the painted cells carry a solid fill of their colour; the others keep
// their fill; widths, heights and merged ranges stay; every part not listed as changed
// is byte-identical, and the listed ones did change.
const char* const kCheckPaintedCopy = R"PY(
import json, sys, zipfile
import openpyxl
import openpyxl.cell.cell
import openpyxl.utils.cell

class Unreadable(Exception):
    pass

def check(original, copy, painted, changed):
    errors = []
    a = openpyxl.load_workbook(original)
    b = openpyxl.load_workbook(copy)
    if a.sheetnames != b.sheetnames:
        errors.append("sheet names %r vs %r" % (a.sheetnames, b.sheetnames))
    paint = {(s, c): rgb for s, c, rgb in painted}
    if any(s not in a.sheetnames for s, c in paint):
        raise Unreadable("openpyxl does not see the sheets the reader sees: %r" % a.sheetnames)
    # the cells each original holds, before looking cells up creates them
    before = {n: set(a[n]._cells.keys()) if hasattr(a[n], "_cells") else set() for n in a.sheetnames}

    def color(c):
        if c is None:
            return None
        return (c.type, c.rgb if c.type == "rgb" else c.theme if c.type == "theme" else c.indexed, c.tint)

    def font(f):
        return (f.name, f.sz, bool(f.b), bool(f.i), color(f.color))

    def border(b):
        sides = [getattr(b, side) for side in ("left", "right", "top", "bottom")]
        return tuple((s.style, color(s.color)) if s is not None else None for s in sides)

    def alignment(a):
        return (a.horizontal, a.vertical, a.wrap_text, a.indent, a.text_rotation, a.shrink_to_fit)

    def fill(f):
        return (f.fill_type, color(f.fgColor), color(f.bgColor))

    for name in a.sheetnames:
        if name not in b.sheetnames:
            continue
        wa, wb = a[name], b[name]
        if not hasattr(wa, "iter_rows"):
            continue
        present = before[name]
        # the cells the original holds and the painted ones, not the whole dimension
        coords = sorted(present | {openpyxl.utils.cell.coordinate_to_tuple(c) for (s, c) in paint if s == name})
        for row in [[wa.cell(r, c) for (r, c) in coords]]:
            for ca in row:
                cb = wb[ca.coordinate]
                where = "%s!%s" % (name, ca.coordinate)
                if ca.value != cb.value:
                    errors.append("%s value %r vs %r" % (where, ca.value, cb.value))
                if (ca.row, ca.column) not in present and (name, ca.coordinate) in paint:
                    # a cell the original lacks takes its row's format, as the office suite gives it
                    rd = wa.row_dimensions[ca.row]
                    if rd.customFormat and font(rd.font) != font(cb.font):
                        errors.append("%s font %r, its row's is %r" % (where, font(cb.font), font(rd.font)))
                    continue
                if ca.number_format != cb.number_format:
                    errors.append("%s number format %r vs %r" % (where, ca.number_format, cb.number_format))
                if font(ca.font) != font(cb.font):
                    errors.append("%s font %r vs %r" % (where, font(ca.font), font(cb.font)))
                if border(ca.border) != border(cb.border):
                    errors.append("%s border differs" % where)
                if alignment(ca.alignment) != alignment(cb.alignment):
                    errors.append("%s alignment differs" % where)
                if (name, ca.coordinate) not in paint and fill(ca.fill) != fill(cb.fill):
                    errors.append("%s fill %r vs %r" % (where, fill(ca.fill), fill(cb.fill)))
        for key, d in wa.column_dimensions.items():
            if d.width != wb.column_dimensions[key].width:
                errors.append("%s column %s width %r vs %r" % (name, key, d.width, wb.column_dimensions[key].width))
        for key, d in wa.row_dimensions.items():
            if d.height != wb.row_dimensions[key].height:
                errors.append("%s row %s height %r vs %r" % (name, key, d.height, wb.row_dimensions[key].height))
        if sorted(map(str, wa.merged_cells.ranges)) != sorted(map(str, wb.merged_cells.ranges)):
            errors.append("%s merged ranges differ" % name)

    for (s, c), rgb in paint.items():
        cell = b[s][c]
        if isinstance(cell, openpyxl.cell.cell.MergedCell):
            continue  # openpyxl gives the covered cells of a merged range no style
        if cell.fill.fill_type != "solid" or cell.fill.fgColor.rgb != rgb:
            errors.append("%s!%s not painted %s: %r %r" % (s, c, rgb, cell.fill.fill_type, cell.fill.fgColor.rgb))
        was = a[s][c]
        for attr in ("value", "number_format") if (was.row, was.column) in before[s] else ("value",):
            if getattr(was, attr) != getattr(cell, attr):
                errors.append("%s!%s painted cell %s changed" % (s, c, attr))

    if changed is not None:
        za, zb = zipfile.ZipFile(original), zipfile.ZipFile(copy)
        auto = changed == "auto"
        added = set()
        if auto:
            changed = changeable(za, original)
            if not any("styles" in n for n in changed):
                # a package without a styles part gains one, with its relationship and content type
                changed += ["[Content_Types].xml"] + [n for n in za.namelist() if n.endswith(".rels")]
                added = {n for n in zb.namelist() if "styles" in n}
        if zb.testzip() is not None:
            errors.append("copy has a bad entry")
        if sorted(za.namelist()) != sorted(set(zb.namelist()) - added):
            errors.append("parts %r vs %r" % (sorted(za.namelist()), sorted(zb.namelist())))
        for n in za.namelist():
            if n in zb.namelist():
                same = za.read(n) == zb.read(n)
                if n in changed and same and not auto:
                    errors.append("part %s should have changed" % n)
                if n not in changed and not same:
                    errors.append("part %s changed" % n)
    return errors

def changeable(z, original):
    # "auto": the styles part and the worksheets may change, nothing else; found by the
    # package's relationships, as the office suite finds them
    import posixpath
    import xml.etree.ElementTree as ET
    names = {n.lower(): n for n in z.namelist()}
    def part(n):
        return names.get(n.lstrip("/").lower())
    def rels(source):
        d, f = posixpath.split(source)
        r = part(posixpath.join(d, "_rels", f + ".rels"))
        if r is None:
            return []
        out = []
        for e in ET.fromstring(z.read(r)):
            if e.get("TargetMode") == "External":
                continue
            t = e.get("Target", "")
            t = t.lstrip("/") if t.startswith("/") else posixpath.normpath(posixpath.join(d, t))
            out.append((e.get("Type", ""), t))
        return out
    out = []
    for kind, target in rels(""):
        if kind.endswith("/officeDocument"):
            for k, t in rels(target):
                if (k.endswith("/worksheet") or k.endswith("/styles")) and part(t):
                    out.append(part(t))
    if original.lower().endswith((".xltx", ".xltm")):
        out.append("[Content_Types].xml")  # a template's copy is a workbook
    return out

def run_job(job):
    # one corpus file: (skipped note, errors)
    try:
        openpyxl.load_workbook(job["original"])
    except Exception as e:
        return ("openpyxl cannot read it: %s" % e, [])
    try:
        return (None, check(job["original"], job["copy"], job["painted"], "auto"))
    except Unreadable as e:
        return (str(e), [])
    except Exception as e:
        return (None, ["check failed: %r" % e])

if sys.argv[1] == "--manifest":
    import multiprocessing, warnings
    warnings.simplefilter("ignore")
    jobs = json.load(open(sys.argv[2]))
    with multiprocessing.Pool(4) as pool:
        results = pool.map(run_job, jobs, chunksize=1)
    failed = 0
    for job, (skipped, errors) in zip(jobs, results):
        if skipped:
            print("skipped: %s: %s" % (job["original"], skipped))
        if errors:
            failed += 1
            print("%s:" % job["original"])
            for e in errors[:10]:
                print("   ", e)
    sys.exit(1 if failed else 0)

errors = check(sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), json.loads(sys.argv[4]))
for e in errors[:40]:
    print(e)
sys.exit(1 if errors else 0)
)PY";

// A workbook written by openpyxl, an independent writer: formats, fonts, an original
// fill, a formula, a merged range, widths, heights, a row style and an empty sheet.
const char* const kOpenpyxlFixture = R"PY(
import sys, datetime, openpyxl
from openpyxl.styles import Font, PatternFill, Alignment, Border, Side
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数値"
ws["A1"] = 1234.5
ws["A1"].number_format = "#,##0.00"
ws["A1"].font = Font(name="Arial", size=12, bold=True)
ws["B1"] = "text"
ws["B1"].fill = PatternFill("solid", fgColor="FF00B0F0")
ws["C1"] = datetime.datetime(2023, 12, 22, 13, 30)
ws["C1"].number_format = "yyyy/mm/dd hh:mm"
ws["A2"] = "=A1*2"
ws["B2"] = True
ws["C3"] = " lead & <trail> "
ws["C3"].font = Font(name="ＭＳ Ｐゴシック", size=9, italic=True, color="FFFF0000")
ws["D3"].border = Border(left=Side(style="thin"))
ws["B3"] = 0.25
ws["B3"].number_format = "0%"
ws["B3"].alignment = Alignment(horizontal="center", wrap_text=True)
ws.row_dimensions[2].height = 30
ws.column_dimensions["B"].width = 20
ws.merge_cells("E1:F2")
ws2 = wb.create_sheet("Second")
ws2["B2"] = "x"
ws2["B5"] = 5
ws2.row_dimensions[5].font = Font(name="Courier New", bold=True)
wb.create_sheet("Empty")
wb.save(sys.argv[1])
)PY";

// A mark to make: sheet is a 0-based index into WorkbookData::sheets, while row and col count from
// 1 as in Sheet::paint, so {0, 3, 4} is D3 of the first sheet. When a list names one cell twice
// the later entry counts: the model is painted in list order, and the Python check keeps the last
// colour in its dictionary.
struct Paint {
    int sheet;
    std::uint32_t row, col;
    Rgb color;
};

// Rgb keeps red in its lowest byte, so the bytes are taken from the bottom up to give openpyxl's
// alpha-first form, with the alpha fixed at FF. kPink, rgb(255, 153, 204), becomes FFFF99CC;
// printing the number straight as hex would swap red and blue. The result is 8 characters plus the
// terminator, within the 16 of buf.
std::string argb(Rgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "FF%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

// Column letters have no zero digit, hence the 1 taken off before both the remainder and the
// division. For column 28, 27 % 26 = 1 gives B and 27 / 26 = 1 is left, which puts A in front: AB.
// Column 26 gives Z and stops, as 25 / 26 is 0. Row and column count from 1; column 0 would yield
// no letters.
std::string reference(std::uint32_t row, std::uint32_t col) {
    std::string letters;
    for (; col > 0; col = (col - 1) / 26) letters.insert(letters.begin(), char('A' + (col - 1) % 26));
    return letters + std::to_string(row);
}

// Writes the paints as kCheckPaintedCopy reads them: {1, 2, 2, kYellow} on the fixture becomes
// [["Second","B2","FFFFFF00"]]. Sheets go by name because the script looks them up so, and the
// name comes from the model, not from the file. A size above 1 means an entry already follows the
// opening bracket, so a comma is due; no paints give [].
std::string paintJson(const WorkbookData& wb, const std::vector<Paint>& paints) {
    std::string out = "[";
    for (const auto& p : paints) {
        if (out.size() > 1) out += ",";
        out += "[\"" + wb.sheets[static_cast<std::size_t>(p.sheet)]->name + "\",\"" + reference(p.row, p.col) +
               "\",\"" + argb(p.color) + "\"]";
    }
    return out + "]";
}

// Builds a model of the openpyxl fixture without reading it: path, format and the three sheet
// names, but no cells. That is enough for a package copy, which takes the cells from the file at
// path. Names and order must match kOpenpyxlFixture, since a differing name makes the save fail
// with SourceChanged and Paint::sheet indexes this order. finish() comes before paint(), as in the
// other models built by hand here.
std::unique_ptr<WorkbookData> fixtureModel(const fs::path& path, const std::vector<Paint>& paints) {
    auto wb = std::make_unique<WorkbookData>();
    wb->path = path.string();
    wb->format = FileFormat::Xlsx;
    for (const char* name : {"数値", "Second", "Empty"}) wb->addSheet(name).finish();
    for (const auto& p : paints) wb->sheets[static_cast<std::size_t>(p.sheet)]->paint(p.row, p.col, p.color);
    return wb;
}

// Red and blue differ in both colours, so a swap of the two channels would show: yellow would come
// out as FF00FFFF instead of FFFFFF00.
const Rgb kYellow = rgb(255, 255, 0);
const Rgb kPink = rgb(255, 153, 204);

// cells present, present but empty with a style, absent in an existing row, absent in
// a row the sheet lacks, in a styled row, and on a sheet with no cells at all
const std::vector<Paint> kPaints = {
    {0, 1, 1, kYellow}, {0, 3, 4, kYellow}, {0, 1, 7, kYellow}, {0, 10, 1, kPink}, {0, 3, 3, kYellow},
    {0, 1, 2, kPink},   {1, 5, 1, kYellow}, {1, 7, 3, kYellow}, {1, 1, 1, kYellow}, {2, 1, 1, kYellow},
};

// Reads both files whole and compares their contents, so a difference in length counts too. A file
// that cannot be opened reads as empty, so callers pass paths that exist.
bool sameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(x), {}) == std::string(std::istreambuf_iterator<char>(y), {});
}

}  // namespace

// Paints the fixture in the ten places of kPaints and checks the copy twice: openpyxl compares it
// with the original, then readWorkbook opens it and fill() must return the colours given. The
// first finds damage to other content, the second a fill that the reader would not see.
TEST(WriterPaintedCopy, PackageCopyAddsThePaintAndKeepsEverythingElse) {
    const auto dir = scratchDir();
    const auto original = dir / "in.xlsx";
    ASSERT_EQ(runPython(kOpenpyxlFixture, {original.string()}), 0);
    // This second file has to be taken before the save, as it is the reference for the byte
    // comparison further down.
    const auto untouched = dir / "untouched.xlsx";
    fs::copy_file(original, untouched);
    auto wb = fixtureModel(original, kPaints);
    const auto copy = dir / "out.xlsx";
    savePaintedCopy(*wb, copy.string());
    // kPaints touches the three sheets, so their worksheet parts must change, along with the
    // styles part that gains the fills. The check works both ways: a listed part that stayed the
    // same is an error, and so is a change in a part not listed.
    EXPECT_EQ(runPython(kCheckPaintedCopy,
                        {original.string(), copy.string(), paintJson(*wb, kPaints),
                         R"(["xl/styles.xml","xl/worksheets/sheet1.xml","xl/worksheets/sheet2.xml","xl/worksheets/sheet3.xml"])"}),
              0);
    EXPECT_TRUE(sameBytes(original, untouched));  // the input is never written
    // and Soronea itself, opening the copy, sees the paint as the file's own fill
    const auto back = readWorkbook(copy.string());
    // The list includes B1, which had a fill of its own (00B0F0) in the fixture: the paint has to
    // win over it.
    for (const auto& p : kPaints)
        EXPECT_EQ(back->fill(*back->sheets[static_cast<std::size_t>(p.sheet)], p.row, p.col), p.color)
            << p.sheet << " " << reference(p.row, p.col);
}

// Rows without marks are copied without being parsed, found by a byte scan: markup that
// could hide a tag from such a scan (a comment holding "</row>", a processing
// instruction) has the rows walked tag by tag, and a '>' or "</row" in an attribute value
// ends nothing. Each variant of openpyxl's sheet is painted as the plain one is.
TEST(WriterPaintedCopy, RowsCopiedUnparsedOrWalkedPaintAlike) {
    const auto dir = scratchDir();
    const auto plain = dir / "plain.xlsx";
    ASSERT_EQ(runPython(kOpenpyxlFixture, {plain.string()}), 0);
    // Rewrites sheet1.xml and copies the other entries with their data unchanged. The comment and
    // pi variants put their markup right after the opening sheetData tag, ahead of the first row.
    // The attribute variant gives the first row a value that contains the end of an empty tag, and
    // the row after it a value that looks like a closing row tag, so a scan that ignores quotes
    // would stop too early in either.
    const char* rewrite = R"PY(
import sys, zipfile
src, dst, how = sys.argv[1], sys.argv[2], sys.argv[3]
zin = zipfile.ZipFile(src)
with zipfile.ZipFile(dst, "w", zipfile.ZIP_DEFLATED) as zout:
    for item in zin.infolist():
        data = zin.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            xml = data.decode()
            at = xml.index("<sheetData>") + len("<sheetData>")
            if how == "comment":
                xml = xml[:at] + "<!-- <row r=\"2\"></row> -->" + xml[at:]
            elif how == "pi":
                xml = xml[:at] + "<?keep </row> ?>" + xml[at:]
            elif how == "attribute":
                row = xml.index("<row ", at)
                xml = xml[:row + 4] + ' x="a/>b"' + xml[row + 4:]
                row = xml.index("<row ", xml.index("</row>", row))
                xml = xml[:row + 4] + " y='&lt;/row>'" + xml[row + 4:]
            data = xml.encode()
        zout.writestr(item, data)
)PY";
    for (const char* how : {"comment", "pi", "attribute"}) {
        SCOPED_TRACE(how);
        const auto original = dir / (std::string(how) + ".xlsx");
        ASSERT_EQ(runPython(rewrite, {plain.string(), original.string(), how}), 0);
        auto wb = fixtureModel(original, kPaints);
        const auto copy = dir / (std::string(how) + "-out.xlsx");
        savePaintedCopy(*wb, copy.string());
        // The rewritten file is the original here, so values, fonts, fills, sizes and merged
        // ranges are compared with the sheet as it stood just before the save. null leaves out the
        // comparison of the parts.
        EXPECT_EQ(runPython(kCheckPaintedCopy, {original.string(), copy.string(), paintJson(*wb, kPaints), "null"}), 0);
        const auto back = readWorkbook(copy.string());
        for (const auto& p : kPaints)
            EXPECT_EQ(back->fill(*back->sheets[static_cast<std::size_t>(p.sheet)], p.row, p.col), p.color)
                << p.sheet << " " << reference(p.row, p.col);
    }
}

// libxlsxwriter, another independent writer, gives its rows a spans hint: a row that
// gains a cell beyond it must have its hint widened, and the sheet its dimension.
TEST(WriterPaintedCopy, SpansHintAndDimensionCoverTheAddedCells) {
    const auto dir = scratchDir();
    const auto original = dir / "spans.xlsx";
    {
        // libxlsxwriter counts rows and columns from 0: this writes 1, 2, 3 to A1:C1 and x to B3,
        // with no row 2. workbook_close is what writes the file and frees the book, so it has to
        // succeed before the save reads the path.
        lxw_workbook* book = workbook_new(original.string().c_str());
        lxw_worksheet* ws = workbook_add_worksheet(book, "S");
        for (int c = 0; c < 3; ++c) worksheet_write_number(ws, 0, static_cast<lxw_col_t>(c), c + 1, nullptr);
        worksheet_write_string(ws, 2, 1, "x", nullptr);
        ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    }
    auto wb = std::make_unique<WorkbookData>();
    wb->path = original.string();
    wb->format = FileFormat::Xlsx;
    wb->addSheet("S").finish();
    // E1 lies two columns past its row's last cell, A3 comes before its row's first cell but
    // within the hint, and B2 needs a row the sheet lacks. The three thus cover widening a hint,
    // leaving one alone and adding a row between two others.
    const std::vector<Paint> paints = {{0, 1, 5, kYellow}, {0, 3, 1, kYellow}, {0, 2, 2, kYellow}};
    for (const auto& p : paints) wb->sheets[0]->paint(p.row, p.col, p.color);
    const auto copy = dir / "out.xlsx";
    savePaintedCopy(*wb, copy.string());
    EXPECT_EQ(runPython(kCheckPaintedCopy, {original.string(), copy.string(), paintJson(*wb, paints),
                                            R"(["xl/styles.xml","xl/worksheets/sheet1.xml"])"}),
              0);
    // Row 1 must go to 1:5 for E1, row 3 keeps 1:3 because A3 lies inside it, and the dimension
    // must reach E3, the last column and the last row in use. The script reads the XML directly,
    // as neither the hints nor the dimension are among what kCheckPaintedCopy compares.
    const char* spans = R"PY(
import re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
rows = dict(re.findall(r'<row r="(\d+)"[^>]*?spans="([^"]+)"', xml))
ok = rows.get("1") == "1:5" and rows.get("3") == "1:3"  # the writer gives a block of rows one hint
# and the used range covers the new cells, for readers that size their grid by it
ok = ok and '<dimension ref="A1:E3"/>' in xml
print(rows, re.findall(r'<dimension[^>]*>', xml))
sys.exit(0 if ok else 1)
)PY";
    EXPECT_EQ(runPython(spans, {copy.string()}), 0);
}

// Paints B2 of the second sheet alone and expects its worksheet part and the styles part to
// differ, while sheet1.xml and sheet3.xml come out byte for byte. fixtureModel still lists the
// three sheets, so index 1 means Second.
TEST(WriterPaintedCopy, OnlyPaintedSheetsChange) {
    const auto dir = scratchDir();
    const auto original = dir / "in.xlsx";
    ASSERT_EQ(runPython(kOpenpyxlFixture, {original.string()}), 0);
    const std::vector<Paint> paints = {{1, 2, 2, kYellow}};
    auto wb = fixtureModel(original, paints);
    const auto copy = dir / "out.xlsx";
    savePaintedCopy(*wb, copy.string());
    EXPECT_EQ(runPython(kCheckPaintedCopy,
                        {original.string(), copy.string(), paintJson(*wb, paints),
                         R"(["xl/styles.xml","xl/worksheets/sheet2.xml"])"}),
              0);
    // nothing painted: the copy holds the same parts
    auto clean = fixtureModel(original, {});
    const auto same = dir / "same.xlsx";
    savePaintedCopy(*clean, same.string());
    // An empty list is not the same as null: null would skip the comparison of parts, while []
    // lets no part differ, the styles part included.
    EXPECT_EQ(runPython(kCheckPaintedCopy, {original.string(), same.string(), "[]", "[]"}), 0);
}

// Source and destination are one path, so the original must stay readable until the new contents
// are complete, and only then be replaced. The copy set aside beforehand is what the result is
// checked against.
TEST(WriterPaintedCopy, SavingOverTheOriginalReplacesItWhole) {
    const auto dir = scratchDir();
    const auto original = dir / "in.xlsx";
    ASSERT_EQ(runPython(kOpenpyxlFixture, {original.string()}), 0);
    const auto keep = dir / "before.xlsx";
    fs::copy_file(original, keep);
    auto wb = fixtureModel(original, kPaints);
    savePaintedCopy(*wb, original.string());
    EXPECT_EQ(runPython(kCheckPaintedCopy, {keep.string(), original.string(), paintJson(*wb, kPaints), "null"}),
              0);
    // rfind with position 0 can match at the start of the name alone, so this tests for the prefix
    // .~ that the temporary files carry.
    for (const auto& e : fs::directory_iterator(dir))  // no temporary file left behind
        EXPECT_EQ(e.path().filename().string().rfind(".~", 0), std::string::npos) << e.path();
}

// Runs saves that have to fail and expects the matching SaveFailure, a non-empty message for it
// and no file at the destination. An exception of another type is not caught here and so fails the
// test as well.
TEST(WriterPaintedCopy, FailuresSayWhyAndLeaveNothingBehind) {
    const auto dir = scratchDir();
    const auto original = dir / "in.xlsx";
    ASSERT_EQ(runPython(kOpenpyxlFixture, {original.string()}), 0);
    std::ofstream(dir / "notazip.xlsx") << "plain text";

    auto renamed = fixtureModel(original, kPaints);
    renamed->sheets[1]->name = "Other";  // the file no longer matches what was read
    auto gone = fixtureModel(dir / "missing.xlsx", kPaints);
    auto broken = fixtureModel(dir / "notazip.xlsx", kPaints);
    auto fine = fixtureModel(original, kPaints);
    // wb is a plain pointer into the four models above, which must outlive the table. The fine
    // model is used twice, with a folder that does not exist and with an empty destination, so in
    // those two cases the destination is the cause and not the source.
    struct Case {
        const WorkbookData* wb;
        fs::path destination;
        SaveFailure failure;
    } cases[] = {
        {renamed.get(), dir / "a.xlsx", SaveFailure::SourceChanged},
        {gone.get(), dir / "b.xlsx", SaveFailure::SourceUnreadable},
        {broken.get(), dir / "c.xlsx", SaveFailure::SourceUnreadable},
        {fine.get(), dir / "no-such-folder" / "d.xlsx", SaveFailure::NoFolder},
        {fine.get(), fs::path(), SaveFailure::WriteFailed},
    };
    for (const auto& c : cases) {
        try {
            savePaintedCopy(*c.wb, c.destination.string());
            ADD_FAILURE() << c.destination << " saved";
        } catch (const SaveError& e) {
            EXPECT_EQ(e.failure(), c.failure) << c.destination << ": " << e.what();
            EXPECT_FALSE(saveReasonText(e.failure()).empty());
        }
        // The empty path is left out of the existence test, since it names no file to look for.
        EXPECT_FALSE(!c.destination.empty() && fs::exists(c.destination)) << c.destination;
    }
    // is_regular_file() adds 0 or 1. Counting finds a leftover whatever its name, where a test for
    // the prefix would miss one named otherwise.
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // in.xlsx and notazip.xlsx, no temporary file
}

// A workbook that came from no package (CSV, .xls, .ods) is written from the model.
TEST(WriterPaintedCopy, ModelWorkbookBecomesANewXlsx) {
    // No file is at this path and none is needed: with format Csv the cells, styles and sheets are
    // taken from this model.
    WorkbookData wb;
    wb.path = "/somewhere/list.csv";
    wb.format = FileFormat::Csv;
    Font bold;
    bold.name = "ＭＳ ゴシック";
    bold.size = 14;
    bold.bold = true;
    // Formats refer to fonts by index. The pushed font is used as number 1 and the pushed formats
    // as 1 to 3, so this relies on a new WorkbookData already holding one font and one format at
    // index 0.
    wb.styles.fonts.push_back(bold);
    // Id 170 ties the code to format 2 below. Ids 4 and 14 need no entry here, as they are built
    // into the file format.
    wb.styles.numFmtCodes.emplace_back(170, "0.000\"kg\"");
    wb.styles.formats.push_back(CellFormat{1, rgb(0, 176, 240), 4, false});  // 1: bold, filled, #,##0.00
    wb.styles.formats.push_back(CellFormat{0, std::nullopt, 170, false});    // 2: custom code
    wb.styles.formats.push_back(CellFormat{0, std::nullopt, 14, true});      // 3: date
    Sheet& s = wb.addSheet("a name that is much longer than thirty-one characters");
    // Adds one cell from a flat argument list. n is the error code for Error and the value for the
    // other kinds, with 1 for true; it is ignored for Text, whose string goes into wb.strings
    // while the cell keeps what add returned. format is an index into wb.styles.formats, 0 unless
    // given.
    auto put = [&](std::uint32_t row, std::uint32_t col, ValueKind kind, double n, const std::string& text,
                   std::uint32_t format = 0) {
        CellEntry c;
        c.row = row, c.col = col, c.kind = kind, c.format = format;
        if (kind == ValueKind::Text) c.string = wb.strings.add(text);
        else if (kind == ValueKind::Error) c.error = static_cast<std::int32_t>(n);
        else c.number = n;
        s.addCell(c);
    };
    put(1, 1, ValueKind::Number, 1234.5, "", 1);
    put(1, 2, ValueKind::Text, 0, " spaced & <marked>\nsecond line ");
    put(1, 3, ValueKind::Boolean, 1, "");
    put(2, 1, ValueKind::Error, kErrDiv0, "");
    // Serial 45282 is 2023-12-22, and .5625 of a day is 13.5 hours, so 13:30. openpyxl returns a
    // plain number for a cell without a date format, so the copy must give this cell one although
    // its own format is General.
    put(2, 2, ValueKind::Date, 45282.5625, "");  // a date under General, as a CSV gives it
    put(2, 3, ValueKind::Date, 45282, "", 3);
    // The sum is not 0.3 but 0.30000000000000004, which takes 17 significant digits to write; with
    // fewer it would read back as another double.
    put(3, 1, ValueKind::Number, 0.1 + 0.2, "", 2);
    put(3, 2, ValueKind::Text, 0, "日本語");
    s.addRow(RowInfo{2, std::nullopt, 30.0});
    s.addCols(ColInfo{2, 2, std::nullopt, 25.0});
    s.finish();
    // A1 already has a blue fill from format 1. The check expects FFFFFF00 there together with the
    // bold font and the number code, so the paint replaces the fill and leaves the rest of the
    // format.
    s.paint(1, 1, kYellow);
    s.paint(5, 4, kPink);  // no cell there
    wb.addSheet("second").finish();

    const auto dir = scratchDir();
    const auto copy = dir / "list.xlsx";
    savePaintedCopy(wb, copy.string());
    // The sheet name is expected cut to 31 characters, the limit of the format, which here falls
    // exactly after the word than. B1 must have no fill, so the paint on A1 has not spread to its
    // neighbour. D5 must exist with a fill and no value, and the error cell must read as #DIV/0!.
    const char* check = R"PY(
import sys, datetime, zipfile, openpyxl
b = openpyxl.load_workbook(sys.argv[1])
errors = []
def expect(what, got, want):
    if got != want:
        errors.append("%s: %r, expected %r" % (what, got, want))
expect("sheets", b.sheetnames, ["a name that is much longer than", "second"])
ws = b.worksheets[0]
expect("A1", ws["A1"].value, 1234.5)
expect("A1 format", ws["A1"].number_format, "#,##0.00")
expect("A1 font", (ws["A1"].font.name, ws["A1"].font.sz, ws["A1"].font.b), ("ＭＳ ゴシック", 14, True))
expect("A1 painted", (ws["A1"].fill.fill_type, ws["A1"].fill.fgColor.rgb), ("solid", "FFFFFF00"))
expect("B1", ws["B1"].value, " spaced & <marked>\nsecond line ")
expect("B1 fill", ws["B1"].fill.fill_type, None)
expect("C1", ws["C1"].value, True)
expect("A2", ws["A2"].value, "#DIV/0!")
expect("B2", ws["B2"].value, datetime.datetime(2023, 12, 22, 13, 30))
expect("C2", ws["C2"].value, datetime.datetime(2023, 12, 22))
expect("A3", ws["A3"].value, 0.30000000000000004)
expect("A3 format", ws["A3"].number_format, '0.000"kg"')
expect("B3", ws["B3"].value, "日本語")
expect("D5 painted", (ws["D5"].value, ws["D5"].fill.fill_type, ws["D5"].fill.fgColor.rgb), (None, "solid", "FFFF99CC"))
expect("row 2 height", ws.row_dimensions[2].height, 30)
expect("column B width", ws.column_dimensions["B"].width, 25)
if zipfile.ZipFile(sys.argv[1]).testzip() is not None:
    errors.append("bad zip entry")
for e in errors:
    print(e)
sys.exit(1 if errors else 0)
)PY";
    EXPECT_EQ(runPython(check, {copy.string()}), 0);
    EXPECT_EQ(paintedCopyExtension(wb), ".xlsx");
}

// Every workbook of the corpus that the reader opens: painted at A1, at its first and
// last cells and one row and column beyond them, saved, and checked by openpyxl.
TEST(WriterPaintedCopy, CorpusPackagesSurviveAPaintedCopy) {
    SORONEA_REQUIRE_CORPUS();
    const auto dir = scratchDir();
    // The copies are listed as JSON jobs and checked together at the end, so Python and openpyxl
    // start once and not for each workbook.
    std::string manifest = "[";
    int copies = 0;
    for (const auto& file : soronea::test::corpusFiles("xlsx")) {
        // openpyxl takes half a minute over the two largest; their shapes are covered by others
        if (fs::file_size(file) > 500 * 1024) continue;
        std::unique_ptr<WorkbookData> wb;
        try {
            wb = readWorkbook(file.string());
        } catch (const OpenError&) {
            continue;  // the reader's own tests cover what it refuses
        }
        std::vector<Paint> paints;
        for (std::size_t i = 0; i < wb->sheets.size(); ++i) {
            Sheet& s = *wb->sheets[i];
            if (s.kind != SheetKind::Worksheet) continue;
            const int k = static_cast<int>(i);
            // Several of these paints may fall on one cell. If the sheet's first cell is A1, it is
            // given yellow and then pink, and pink is what the check expects unless A1 is the last
            // cell too, which makes it yellow again. A worksheet without cells gets A1 alone.
            paints.push_back({k, 1, 1, kYellow});
            if (!s.extent().empty) {
                const auto& c = s.cells();
                paints.push_back({k, c.front().row(), c.front().col(), kPink});
                paints.push_back({k, c.back().row(), c.back().col(), kYellow});
                // One row and one column past the used area, held at the sheet's limits: with
                // lastRow equal to kMaxRows, lastRow + 1 would be a row that no sheet has, so the
                // last row is taken instead.
                paints.push_back({k, std::min(kMaxRows, s.extent().lastRow + 1), std::min(kMaxCols, s.extent().lastCol + 1), kYellow});
            }
        }
        // The paints are applied once the positions on the sheets have been gathered, so first
        // cell, last cell and extent are those of the file as it was read.
        for (const auto& p : paints) wb->sheets[static_cast<std::size_t>(p.sheet)]->paint(p.row, p.col, p.color);
        const auto copy = dir / (std::to_string(++copies) + ".xlsx");
        // A workbook the reader refused was skipped, but one it opened must also save: an
        // exception here ends the test and names the file.
        ASSERT_NO_THROW(savePaintedCopy(*wb, copy.string())) << file;
        if (manifest.size() > 1) manifest += ",";
        manifest += "{\"original\":\"" + file.string() + "\",\"copy\":\"" + copy.string() + "\",\"painted\":" +
                    paintJson(*wb, paints) + "}";
    }
    manifest += "]";
    // Without a lower bound, a corpus whose files were nearly all refused would leave a short or
    // empty manifest, and the script reports no failure for an empty one.
    ASSERT_GT(copies, 50);
    const auto list = dir / "manifest.json";
    // The temporary stream is closed at the end of this statement, so the list is complete on disk
    // before Python opens it.
    std::ofstream(list) << manifest;
    // In this mode four worker processes run the check with the changed parts set to auto:
    // worksheets and styles may differ but need not, and other parts must match, apart from what a
    // new styles part or a template turned workbook requires. An original that openpyxl cannot
    // load is printed as skipped and does not count as a failure.
    EXPECT_EQ(runPython(kCheckPaintedCopy, {"--manifest", list.string()}), 0);
}

// .xls files of the corpus, saved as new workbooks from the model, read back by openpyxl
// and held against python3-xlrd's reading of the original: values, fonts, the paint.
TEST(WriterPaintedCopy, CorpusXlsBecomesAnXlsxWithTheSameCells) {
    SORONEA_REQUIRE_CORPUS();
    // Compares cell by cell with xlrd, which counts from 0 where openpyxl and the paints count
    // from 1. Names are compared by their first 31 characters, as the copy shortens longer ones.
    // Numbers may differ by one part in a million. xlrd gives font heights in twentieths of a
    // point, so 220 is 11.0, and a weight of 700 or more counts as bold. Files xlrd cannot open
    // are skipped, but a run that checked none fails.
    const char* check = R"PY(
import datetime, json, re, sys, warnings
import openpyxl, openpyxl.utils.datetime, xlrd
warnings.simplefilter("ignore")
failed = 0
checked = 0
for job in json.load(open(sys.argv[1])):
    try:
        book = xlrd.open_workbook(job["original"], formatting_info=True)
    except Exception as e:
        print("skipped (xlrd cannot read it): %s: %s" % (job["original"], e))
        continue
    copy = openpyxl.load_workbook(job["copy"])
    errors = []
    paint = {(s, r, c): rgb for s, r, c, rgb in job["painted"]}
    # xlrd leaves chart sheets out: sheets are matched by name
    names = [ws.title for ws in copy.worksheets]
    for sh in book.sheets():
        if sh.name[:31] in names:
            i = names.index(sh.name[:31])
        elif book.nsheets == 1 and len(names) == 1:
            i = 0  # a BIFF2-4 worksheet has no name of its own; each reader gives it one
        else:
            errors.append("sheet %r missing" % sh.name)
            continue
        ws = copy.worksheets[i]
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                x = sh.cell(r, c)
                got = ws.cell(r + 1, c + 1)
                where = "sheet %d %s" % (i + 1, got.coordinate)
                if isinstance(got, openpyxl.cell.cell.MergedCell):
                    continue  # openpyxl shows a merged area's covered cells without value or style
                v = got.value
                if x.ctype == xlrd.XL_CELL_TEXT:
                    if isinstance(v, str):  # openpyxl leaves the _xHHHH_ escapes as they are
                        v = re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
                    ok = v == x.value or (x.value == "" and v is None)
                elif x.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    # a 1904 workbook's copy keeps the 1904 system: serials compare as stored
                    if isinstance(v, (datetime.datetime, datetime.date)):
                        v = openpyxl.utils.datetime.to_excel(v, copy.epoch)
                    elif isinstance(v, datetime.time):
                        v = openpyxl.utils.datetime.to_excel(v)
                    elif isinstance(v, datetime.timedelta):
                        v = v.total_seconds() / 86400
                    want = x.value
                    ok = isinstance(v, (int, float)) and abs(v - want) <= 1e-6 * max(1, abs(want))
                elif x.ctype == xlrd.XL_CELL_BOOLEAN:
                    ok = v is bool(x.value)
                elif x.ctype == xlrd.XL_CELL_ERROR:
                    ok = v == xlrd.error_text_from_code.get(x.value)
                else:
                    ok = True  # empty or blank: a formatted cell without a value
                if not ok:
                    errors.append("%s: %r, xlrd reads %r" % (where, got.value, x.value))
                if x.ctype != xlrd.XL_CELL_EMPTY and x.xf_index is not None and x.xf_index < len(book.xf_list):
                    f = book.font_list[book.xf_list[x.xf_index].font_index]
                    mine = (got.font.name, float(got.font.sz or 0), bool(got.font.b))
                    theirs = (f.name, f.height / 20.0, f.weight >= 700)
                    if mine != theirs:
                        errors.append("%s font %r, xlrd reads %r" % (where, mine, theirs))
                if (i, r + 1, c + 1) in paint:
                    if got.fill.fill_type != "solid" or got.fill.fgColor.rgb != paint[(i, r + 1, c + 1)]:
                        errors.append("%s not painted" % where)
    checked += 1
    if errors:
        failed += 1
        print("%s:" % job["original"])
        for e in errors[:8]:
            print("   ", e)
print("%d checked" % checked)
sys.exit(1 if failed or checked == 0 else 0)
)PY";
    const auto dir = scratchDir();
    std::string manifest = "[";
    int copies = 0;
    for (const auto& file : soronea::test::corpusFiles("xls")) {
        std::unique_ptr<WorkbookData> wb;
        try {
            wb = readWorkbook(file.string());
        } catch (const OpenError&) {
            continue;
        }
        // This script takes a paint as sheet index, row, column and colour, such as
        // [0,1,1,"FFFFFF00"], unlike the sheet name and cell reference that paintJson writes.
        std::string painted = "[";
        for (std::size_t i = 0; i < wb->sheets.size(); ++i) {
            Sheet& s = *wb->sheets[i];
            // A sheet without cells has no first cell to take, so it stays unpainted.
            if (s.cells().empty()) continue;
            const Cell& c = s.cells().front();
            s.paint(c.row(), c.col(), kYellow);
            painted += std::string(painted.size() > 1 ? "," : "") + "[" + std::to_string(i) + "," +
                       std::to_string(c.row()) + "," + std::to_string(c.col()) + ",\"" + argb(kYellow) + "\"]";
        }
        painted += "]";
        const auto copy = dir / (std::to_string(++copies) + ".xlsx");
        ASSERT_NO_THROW(savePaintedCopy(*wb, copy.string())) << file;
        if (manifest.size() > 1) manifest += ",";
        manifest += "{\"original\":\"" + file.string() + "\",\"copy\":\"" + copy.string() + "\",\"painted\":" + painted + "}";
    }
    manifest += "]";
    // The script itself fails when it checked nothing; this bound also shows a reader that refuses
    // a large part of the corpus.
    ASSERT_GT(copies, 30);
    const auto list = dir / "manifest.json";
    std::ofstream(list) << manifest;
    EXPECT_EQ(runPython(check, {list.string()}), 0);
}

// The openpyxl fixture written to `path` and read back, with A1 painted; null when
// openpyxl failed.
std::unique_ptr<WorkbookData> paintedFixture(const fs::path& path) {
    // Unlike fixtureModel, this goes through readWorkbook, so the model has the cells that
    // saveModelCopy writes and the stamp that a later package copy compares with the file. The
    // caller must test the result for null before using it.
    if (runPython(kOpenpyxlFixture, {path.string()}) != 0) return nullptr;
    auto wb = readWorkbook(path.string());
    wb->sheets[0]->paint(1, 1, rgb(255, 0, 0));
    return wb;
}

// The extension proposed follows macros; a copy built from the model is an .xlsx
// whatever name is chosen for it, and a package copy goes where it is told.
TEST(WriterPaintedCopy, ExtensionFollowsMacrosAndTheModel) {
    // A row holds the source path and format, the extension proposed, the name chosen and the name
    // written. For packages the chosen name stands, even d.anything, and XLSM in capitals still
    // proposes .xlsm. For the other formats the result must end in .xlsx: b.xls and b.xlsm become
    // b.xlsx, b.v2 keeps its ending and gets .xlsx added, and the dot in the folder a.d does not
    // count as an extension.
    struct {
        const char* path;
        FileFormat format;
        const char* ext;
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/a/b.xlsx", FileFormat::Xlsx, ".xlsx", "/c/d.anything", "/c/d.anything"},
        {"/a/b.XLSM", FileFormat::Xlsx, ".xlsm", "/c/d.xlsm", "/c/d.xlsm"},
        {"/a/b.xltm", FileFormat::Xlsx, ".xlsm", "/c/d.xltm", "/c/d.xltm"},
        {"/a/b.xltx", FileFormat::Xlsx, ".xlsx", "/c/d.xlsx", "/c/d.xlsx"},
        {"/a/b.xls", FileFormat::Xls, ".xlsx", "/a/b.xls", "/a/b.xlsx"},
        {"/a/b.xls", FileFormat::Xls, ".xlsx", "/a/b.xlsm", "/a/b.xlsx"},
        {"/a/b.csv", FileFormat::Csv, ".xlsx", "/a/b.CSV", "/a/b.xlsx"},
        {"/a/b.csv", FileFormat::Csv, ".xlsx", "/a/b.v2", "/a/b.v2.xlsx"},
        {"/a/b.ods", FileFormat::Ods, ".xlsx", "/a/b.ods", "/a/b.xlsx"},
        {"/a/b.fods", FileFormat::Fods, ".xlsx", "/a/b.xlsx", "/a/b.xlsx"},
        {"/a.d/b", FileFormat::Ods, ".xlsx", "/a.d/b", "/a.d/b.xlsx"},
    };
    // No file is needed at these paths: the answers follow from path, format and chosen name, so a
    // model without sheets will do.
    for (const auto& c : cases) {
        WorkbookData wb;
        wb.path = c.path;
        wb.format = c.format;
        EXPECT_EQ(paintedCopyExtension(wb), c.ext) << c.path;
        EXPECT_EQ(paintedCopyPath(wb, c.chosen), c.written) << c.path << " saved as " << c.chosen;
    }
}

// The stamp taken when the workbook was read (size, time, a hash of the bytes) must
// still match: sheet names alone do not show that the cells moved.
TEST(WriterPaintedCopy, APackageChangedSinceItWasReadIsNotPatched) {
    const auto dir = scratchDir();
    const auto original = dir / "in.xlsx";
    // Inserting a row moves the first sheet's cells down by one while the three names stay the
    // same. A check by names would pass, and the paint meant for A1 would land on a cell that now
    // holds something else.
    const char* const kEditCell = "import sys, openpyxl\n"
                                  "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                  "wb['数値'].insert_rows(1)\n"
                                  "wb.save(sys.argv[1])\n";
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"saved over by another program with the same sheets",
         [&] { ASSERT_EQ(runPython(kEditCell, {original.string()}), 0); }},
        {"one byte changed, size and time put back",
         [&] {
             // The old times are kept so that they can be put back: with size and times equal, the
             // hash of the bytes is what is left to show the change. Opening for both in and out
             // does not truncate, so one byte in the middle is overwritten and the length stays.
             struct stat before {};
             ::stat(original.c_str(), &before);
             std::fstream f(original, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(fs::file_size(original) / 2));
             f.put('\x5A');
             f.close();
             // This must follow close(), which writes out the buffered byte; a write after the
             // times were put back would set a new modification time.
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, original.c_str(), times, 0);
         }},
        {"touched",
         [&] {
             // Moves the modification time to a fixed moment in 2001 and leaves the bytes alone.
             // The save must still be refused, so a different time is enough even when the
             // contents are the same.
             const timespec times[2] = {{0, UTIME_NOW}, {1'000'000'000, 0}};
             ::utimensat(AT_FDCWD, original.c_str(), times, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is written afresh in each round, so one case's change does not carry over
        // into the next, and the stamp belongs to the file as it now stands.
        auto wb = paintedFixture(original);
        ASSERT_TRUE(wb);
        // This stands outside the try, so a refusal here fails the test. It shows that the refusal
        // expected below comes from the change and not from the fixture.
        savePaintedCopy(*wb, (dir / "unchanged.xlsx").string());  // the original as read: patched
        c.change();
        const auto destination = dir / "copy.xlsx";
        try {
            savePaintedCopy(*wb, destination.string());
            ADD_FAILURE() << "patched a package that changed";
        } catch (const SaveError& e) {
            EXPECT_EQ(e.failure(), SaveFailure::SourceChanged) << e.what();
        }
        EXPECT_FALSE(fs::exists(destination));
        // what the window shows can still be saved as a new workbook
        saveModelCopy(*wb, destination.string());
        EXPECT_EQ(readSheetNames(destination.string()).size(), 3u);
        // Removed so that the next round's test for an absent destination does not find this
        // round's file.
        fs::remove(destination);
    }
}

// As editors save: the link stays, its target gets the bytes, even in another folder.
TEST(WriterPaintedCopy, SavingOverASymbolicLinkWritesToItsTarget) {
    const auto dir = scratchDir();
    auto wb = paintedFixture(dir / "in.xlsx");
    ASSERT_TRUE(wb);
    fs::create_directories(dir / "destdir" / "real");
    fs::create_directories(dir / "links");
    std::ofstream(dir / "destdir" / "real" / "out.xlsx") << "old contents";
    // Mode 0600 is narrower than what a new file usually gets, so the permission check further
    // down shows that the old file's mode is kept when its contents are replaced.
    fs::permissions(dir / "destdir" / "real" / "out.xlsx", fs::perms::owner_read | fs::perms::owner_write);
    // The first link is relative, so it has to be resolved from the links folder and not from the
    // working directory. The second is absolute and points to a file that does not exist yet,
    // which the save has to create.
    fs::create_symlink("../destdir/real/out.xlsx", dir / "links" / "out.xlsx");
    fs::create_symlink(dir / "destdir" / "real" / "new.xlsx", dir / "links" / "dangling.xlsx");
    for (const char* link : {"out.xlsx", "dangling.xlsx"}) {
        SCOPED_TRACE(link);
        savePaintedCopy(*wb, (dir / "links" / link).string());
        EXPECT_TRUE(fs::is_symlink(dir / "links" / link));
        // canonical() throws when the target does not exist, so for dangling.xlsx this also shows
        // that the file was made.
        const auto target = fs::canonical(dir / "links" / link);
        EXPECT_EQ(target.parent_path(), fs::canonical(dir / "destdir" / "real"));
        EXPECT_EQ(readSheetNames(target.string()), (std::vector<std::string>{"数値", "Second", "Empty"}));
    }
    EXPECT_EQ(fs::status(dir / "destdir" / "real" / "out.xlsx").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // An entry here that is no link would be a temporary file, or a copy that took the link's
    // place instead of going to its target.
    for (const auto& e : fs::directory_iterator(dir / "links")) EXPECT_TRUE(fs::is_symlink(e.path())) << e.path();
}

// A link in a sticky, world-writable folder that another user planted is never followed:
// the viewer's save refuses it and names why, the copies of a run replace the link itself.
// Followed are our own links and any link in a folder where nobody else may plant one.
TEST(WriterPaintedCopy, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
    const auto dir = scratchDir();
    auto wb = paintedFixture(dir / "in.xlsx");
    ASSERT_TRUE(wb);
    const auto victim = dir / "victim.conf";
    const auto shared = dir / "shared";
    const auto plain = dir / "plain";
    // The two folders differ in the sticky bit: shared gets mode 01777 and plain 0777. The modes
    // are set by chmod afterwards because the mode of a newly created folder is reduced by the
    // umask.
    fs::create_directories(shared);
    fs::create_directories(plain);
    ::chmod(shared.c_str(), 01777);
    ::chmod(plain.c_str(), 0777);
    const uid_t stranger = 4242;
    // Sets the scene anew: fresh contents in victim, whatever had the link's name removed, and a
    // new link to victim in its place. fs::remove takes away a link and not its target, and lchown
    // changes the owner of the link itself, where chown would follow it and change victim.
    auto plant = [&](const fs::path& link, uid_t owner) {
        std::ofstream(victim) << "root only";
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    };
    auto victimKept = [&] { return soronea::test::readText(victim) == "root only"; };

    plant(shared / "1_book.xlsx", stranger);
    try {
        savePaintedCopy(*wb, (shared / "1_book.xlsx").string());
        ADD_FAILURE() << "followed a planted link";
    } catch (const SaveError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::ForeignLink) << e.what();
        EXPECT_EQ(saveReasonText(e.failure()), "他のユーザーが置いたリンクの先には書き込みません");
    }
    EXPECT_TRUE(victimKept());
    EXPECT_TRUE(fs::is_symlink(shared / "1_book.xlsx"));

    // the copies of a run: the link itself is replaced, whoever owns it
    for (const uid_t owner : {stranger, uid_t(0)}) {
        plant(shared / "1_book.xlsx", owner);
        // Takes pairs of model and destination. A link owned by root, the user running the test,
        // is replaced here too, while savePaintedCopy below follows such a link: the two calls
        // treat a link at the destination differently.
        savePaintedCopies({{wb.get(), (shared / "1_book.xlsx").string()}});
        EXPECT_TRUE(victimKept());
        EXPECT_FALSE(fs::is_symlink(shared / "1_book.xlsx"));
        EXPECT_EQ(readSheetNames((shared / "1_book.xlsx").string()).size(), 3u);
    }

    // followed: our own link in the shared folder, anyone's link where only we may write
    for (const fs::path& link : {shared / "own.xlsx", plain / "theirs.xlsx"}) {
        SCOPED_TRACE(link);
        // The test runs as root, so owner 0 makes the link in shared its own. The link in plain
        // belongs to the stranger and is still expected to be followed, in a folder without the
        // sticky bit.
        plant(link, link.parent_path() == shared ? 0 : stranger);
        savePaintedCopy(*wb, link.string());
        EXPECT_TRUE(fs::is_symlink(link));
        // The bytes went through the link: victim, plain text a moment before, now opens as a
        // workbook with the three sheets.
        EXPECT_EQ(readSheetNames(victim.string()).size(), 3u);
    }
    for (const fs::path& folder : {shared, plain})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_FALSE(e.path().filename().string().starts_with(".~soronea-")) << e.path();
}

// A save killed midway leaves its hidden temporary file; the next save to that folder
// removes it, and leaves alone one that a save in progress still holds.
TEST(WriterPaintedCopy, TemporaryFilesOfAKilledSaveGoAtTheNextSaveToTheirFolder) {
    const auto dir = scratchDir();
    auto wb = paintedFixture(dir / "in.xlsx");
    ASSERT_TRUE(wb);
    // Both names have the form of the save's temporary files: prefix, destination name and a short
    // suffix. The second is for other.xlsx, yet a save to out.xlsx is expected to remove it once
    // nobody holds it, so leftovers are cleared by folder and not by destination.
    const auto left = dir / ".~soronea-out.xlsx-Ab12Cd";
    const auto inUse = dir / ".~soronea-other.xlsx-Ef34Gh";
    std::ofstream(left) << std::string(1 << 20, 'x');
    std::ofstream(inUse) << "being written";
    // The lock is what marks the file as in use. flock belongs to the opened file and not to the
    // process, so a lock taken here holds against the save, although both run in the same process.
    // Read access is enough to take it.
    const int held = ::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    savePaintedCopy(*wb, (dir / "out.xlsx").string());
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(inUse));
    // once its holder is gone it is a leftover too
    ::close(held);
    // Closing the descriptor dropped the lock, so the same call that spared the file before must
    // now remove it. out.xlsx exists by this time, so this save also replaces a file.
    savePaintedCopy(*wb, (dir / "out.xlsx").string());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // directory_iterator gives the names in no fixed order, so they are sorted before the
    // comparison. Comparing the full list also shows a temporary file of the two saves themselves,
    // had one stayed behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.xlsx", "out.xlsx"}));
}
