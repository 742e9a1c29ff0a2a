#include <future>
#include <unordered_map>

#include "excel/limits.h"
#include "excel/zip/zip_archive.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/xml_text.h"

#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xlsb/xlsb_reader.h"
#include "excel/xlsx/background_task.h"
#include "excel/xlsx/opc_package.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/xlsx/xlsx_styles.h"
#include "excel/xlsx/xlsx_workbook_part.h"
#include "excel/xlsx/xlsx_worksheet.h"

namespace soronea::excel {
namespace {

using xlsx::Package;
using xlsx::Relationship;
using xlsx::firstOfType;
using xlsx::relTypeIs;

// Inflates the next sheet part while the current one (or the shared strings) is being
// parsed: the two take about as long as each other on big sheets, so overlapping them
// cuts the load by up to a half. The worker has a zip handle of its own, because a libzip
// archive must not be read from two threads, and runs one part at a time.
class SheetPrefetch {
public:
    explicit SheetPrefetch(const Source& source) : source_(source) {}
    void start(const std::string& part) {
        pending_ = xlsx::backgroundTask([this, part] {
            if (!zip_) zip_ = std::make_unique<ZipArchive>(source_);
            std::string xml = zip_->read(part);
            excel::xml::toUtf8(xml, source_.path, part);
            return xml;
        });
    }
    std::string take() { return pending_.get(); }

private:
    const Source& source_;
    std::unique_ptr<ZipArchive> zip_;
    std::future<std::string> pending_;  // last: waited for before zip_ goes
};

}  // namespace

std::unique_ptr<WorkbookData> readXlsx(const Source& source) {
    Package package(source);
    const std::string workbookPart = package.workbookPart();
    // A binary workbook (.xlsb) has the same package shape with a workbook.bin part.
    if (xlsb::isBinaryWorkbookPart(workbookPart)) return xlsb::readXlsb(package, workbookPart);
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    const std::vector<Relationship> rels = package.relationships(workbookPart);

    auto data = std::make_unique<WorkbookData>();
    data->path = source.path;
    data->format = FileFormat::Xlsx;
    data->date1904 = book.date1904;

    std::vector<Rgb> themeColors;
    if (const Relationship* theme = firstOfType(rels, "theme"); theme && package.has(theme->target))
        themeColors = xlsx::readThemeColors(package.readXml(theme->target), source.path, theme->target);
    if (const Relationship* styles = firstOfType(rels, "styles"); styles && package.has(styles->target))
        xlsx::readStyles(package.readXml(styles->target), source.path, styles->target, themeColors, data->styles);

    const auto byId = xlsx::internalById(rels);
    // The part of each sheet, empty for a chart sheet or a sheet whose part is missing:
    // those still take their place in the order, empty, as the office suite shows them.
    std::vector<std::string> parts;
    for (const xlsx::SheetEntry& entry : book.sheets) {
        const auto it = byId.find(entry.relId);
        const Relationship* rel = it == byId.end() ? nullptr : it->second;
        Sheet& sheet = data->addSheet(entry.name, rel ? xlsx::sheetKindOf(*rel) : SheetKind::Worksheet);
        sheet.hidden = entry.hidden;
        const bool readable = rel && sheet.kind != SheetKind::Chartsheet && package.has(rel->target);
        parts.push_back(readable ? rel->target : std::string());
    }
    SheetPrefetch prefetch(source);
    auto next = [&](std::size_t from) {
        while (from < parts.size() && parts[from].empty()) ++from;
        if (from < parts.size()) prefetch.start(parts[from]);
    };
    next(0);

    // The shared strings are parsed on a thread of their own while the sheets are read;
    // until it is joined only that thread touches data->strings, and the sheets keep
    // their own texts apart.
    std::string sharedPart, sharedXml;  // before the job: the job reads them until joined
    std::future<std::vector<std::uint32_t>> sharedJob;
    if (const Relationship* sst = firstOfType(rels, "sharedStrings"); sst && package.has(sst->target)) {
        sharedPart = sst->target;
        sharedXml = package.readXml(sharedPart);
        sharedJob = xlsx::backgroundTask([&source, &sharedPart, &sharedXml, &pool = data->strings] {
            auto table = xlsx::readSharedStrings(sharedXml, source.path, sharedPart, pool);
            std::string().swap(sharedXml);  // the part is not needed past this point
            return table;
        });
    }

    StringPool ownTexts;
    WorkbookCells workbookCells{0, source.watch};
    std::uint64_t inflated = 0;
    xlsx::SheetContext context{source.path, ownTexts, data->styles, book.date1904, &workbookCells};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Sheet& sheet = *data->sheets[i];
        if (parts[i].empty()) {
            sheet.finish();
            continue;
        }
        std::string xml = prefetch.take();
        next(i + 1);
        inflated += xml.size();
        // The sheets come through a zip handle of their own: count the other parts too.
        if (package.bytesRead() + inflated > limits::kMaxTotalBytes)
            throw OpenError(OpenFailure::TooLarge, source.path, "sheet parts inflate past the bound");
        xlsx::readWorksheet(std::move(xml), parts[i], context, sheet);
    }

    const std::vector<std::uint32_t> sharedStrings = sharedJob.valid() ? sharedJob.get() : std::vector<std::uint32_t>();
    // One pool takes the other's texts: the smaller is copied, so that a sheet full of
    // long formula texts does not hold them twice.
    auto append = [](StringPool& to, const StringPool& from) {
        for (std::uint32_t k = 0; k < from.size(); ++k) {
            if (const auto* runs = from.runs(k)) to.addRich(from.get(k), *runs);
            else to.add(from.get(k));
        }
    };
    std::uint32_t sharedBase = 0, ownBase = 0;
    if (ownTexts.bytes() > data->strings.bytes()) {
        StringPool shared = std::move(data->strings);
        data->strings = std::move(ownTexts);
        sharedBase = static_cast<std::uint32_t>(data->strings.size());
        append(data->strings, shared);
    } else {
        ownBase = static_cast<std::uint32_t>(data->strings.size());
        append(data->strings, ownTexts);
    }
    ownTexts = StringPool();
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty())
            xlsx::resolveTexts(*data->sheets[i], sharedStrings, sharedBase, ownBase, source.path, parts[i]);
    return data;
}

std::vector<std::string> readXlsxSheetNames(const Source& source) {
    Package package(source);
    const std::string workbookPart = package.workbookPart();
    if (xlsb::isBinaryWorkbookPart(workbookPart)) return xlsb::readXlsbSheetNames(package, workbookPart);
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    std::vector<std::string> names;
    names.reserve(book.sheets.size());
    for (const auto& s : book.sheets) names.push_back(s.name);
    return names;
}

}  // namespace soronea::excel
