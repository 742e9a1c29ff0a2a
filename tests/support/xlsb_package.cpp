/*
 * Assembles the parts of a binary workbook as byte strings. xlsbParts() encodes one workbook
 * record per sheet from le32() and wideString() fields, writes the relationship parts that tie
 * those records to the sheet parts, and returns everything by name, ready for zipping.
 */
#include "tests/support/xlsb_package.h"

#include "excel/xlsb/biff12_records.h"

namespace soronea::test {

using excel::xlsb::encodeRecord;

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    // Lowest byte first, whatever the byte order of the host: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string wideString(const std::string& ascii) {
    std::string s = le32(static_cast<std::uint32_t>(ascii.size()));
    // The zero high byte makes a correct UTF-16 unit only for ASCII input; "S1" gives 02 00 00 00
    // 53 00 31 00.
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
}

ZipParts xlsbParts(std::vector<std::string> sheets, std::string sharedStrings) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
    std::string book, rels;
    ZipParts parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // The relationship id written here has to match the Id put into rels below; the second
        // sheet gets rId2, S2 and sheet2.bin.
        book += encodeRecord(0x9C, le32(0) + le32(std::uint32_t(i + 1)) + wideString("rId" + n) + wideString("S" + n));
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n +
                ".bin\"/>";
    }
    if (!sharedStrings.empty())
        rels += "<Relationship Id=\"rSst\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.bin\"/>";
    parts.emplace_back("_rels/.rels", "<Relationships xmlns=\"" + relsNs + "\"><Relationship Id=\"rId1\" Type=\"" +
                                          rel + "/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>");
    parts.emplace_back("xl/workbook.bin", book);
    parts.emplace_back("xl/_rels/workbook.bin.rels", "<Relationships xmlns=\"" + relsNs + "\">" + rels +
                                                         "</Relationships>");
    for (std::size_t i = 0; i < sheets.size(); ++i)
        parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".bin", std::move(sheets[i]));
    // Same test as for the relationship above, so that part and relationship appear together or
    // not at all.
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.bin", std::move(sharedStrings));
    return parts;
}

}  // namespace soronea::test
