#pragma once
#include <cstdint>

namespace soronea::excel::limits {

// Bounds past which a file is refused as too large. Each keeps what a hostile file can
// cost small (a refusal stays under a few hundred MB and a couple of seconds) while
// leaving room for every real workbook; README.md lists them with the readers that apply
// them, and tests/excel/limits_test.cpp shows each one.
// A part read whole (shared strings, styles, the workbook part), an OLE2 stream, a text
// file (CSV, XML Spreadsheet 2003, flat OpenDocument). Sheet parts of .xlsx and .xlsb and
// the content of .ods are streamed as they inflate and bounded by what they hold instead.
constexpr std::uint64_t kMaxPartBytes = 1ull << 30;
// A zip part may inflate to at most this many times its stored size. Deflate cannot pass
// about 1,030; the most compressible real parts seen come to 140 (a sheet of one long text
// repeated), so this refuses a bomb at once from its directory entry yet leaves real parts
// room. Parts that inflate to less than kRatioFreeBytes cost too little to be held to it.
constexpr std::uint64_t kMaxInflateRatio = 400;
constexpr std::uint64_t kRatioFreeBytes = 1ull << 20;
// A streamed part must reach its first cell (or row or column format) within this many
// inflated bytes: what comes before it in real sheets (column runs, views, the dimension)
// takes far less, and a part of nothing but padding is refused before it costs much.
constexpr std::uint64_t kMaxBytesBeforeContent = 64ull << 20;
// One piece of markup (a tag, a text, a comment) of a streamed part, or one record of a
// streamed .xlsb sheet, is held whole while it is parsed; real ones stay under a megabyte
// (the longest text of a cell, escaped, or as UTF-16).
constexpr std::uint64_t kMaxMarkupBytes = 16ull << 20;
// A cell costs 16 bytes in the model and a comparison holds two workbooks: a whole sheet
// of 1,048,576 rows by 16 columns, and a workbook of twice that.
constexpr std::uint64_t kMaxCellsPerSheet = 1ull << 24;
constexpr std::uint64_t kMaxCellsPerWorkbook = 1ull << 25;
constexpr std::uint32_t kMaxSheets = 10'000;
// Style records of one kind (cell formats, fonts, fills, borders, a document's styles):
// each costs about a hundred bytes once resolved, and the office suite makes at most
// 65,490 cell formats.
constexpr std::uint64_t kMaxStyleRecords = 1ull << 20;
// Notes on one sheet: at most one a cell is kept, but a part may list many more before
// they are sorted; real sheets hold a few thousand.
constexpr std::uint64_t kMaxNotesPerSheet = 1ull << 20;
// Entries a zip package may list: its directory is read whole before anything else, at
// several hundred bytes of memory an entry. Real workbooks hold a few hundred.
constexpr std::uint64_t kMaxZipEntries = 100'000;
constexpr std::uint64_t kMaxStringBytes = 32767 * 4;  // one text, UTF-8
constexpr std::uint32_t kMaxXmlDepth = 256;
constexpr std::uint32_t kMaxXmlAttributes = 4096;  // of one element
// Styles are read into a DOM, which takes several times the XML's size; real style parts
// stay far below this.
constexpr std::uint64_t kMaxStyleBytes = 64ull << 20;
// Key derivation of an encrypted workbook, bounded so that one try of a wrong password
// costs at most about a second: ten times the rounds the office suites write.
constexpr std::uint32_t kMaxSpinCount = 1'000'000;          // agile OOXML, hash rounds
constexpr std::uint32_t kMaxPbkdf2Iterations = 1'000'000;   // OpenDocument
constexpr std::uint32_t kMaxArgon2MemoryKiB = 256 * 1024;   // OpenDocument's Argon2id
constexpr std::uint64_t kMaxArgon2Work = 3ull * 256 * 1024;  // passes times KiB

}  // namespace soronea::excel::limits
