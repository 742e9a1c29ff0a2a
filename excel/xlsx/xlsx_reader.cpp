#include <cstring>
#include <future>
#include <unordered_map>

#include "excel/limits.h"
#include "excel/zip/inflate_pipe.h"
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

// Sheet parts that together inflate to this much get room for their texts at once.
constexpr std::uint64_t kReserveTextsFrom = 64u << 20;

// One sheet part as its parser takes it from the pipe: as it inflates, or, when its first
// bytes show another encoding than UTF-8, whole and converted.
class SheetPartFeed {
public:
    SheetPartFeed(InflatePipe& pipe, const std::string& path, const std::string& part) : pipe_(pipe) {
        pipe_.nextPart();
        head_.resize(xml::kEncodingHead);
        std::size_t got = 0;
        for (std::size_t n; got < head_.size() && (n = pipe_.read(head_.data() + got, head_.size() - got)) > 0;) got += n;
        head_.resize(got);
        if (xml::parsesAsItStands(head_)) return;
        whole_ = std::move(head_);
        head_.clear();
        char buf[65536];
        for (std::size_t n; (n = pipe_.read(buf, sizeof buf)) > 0;) {
            if (whole_.size() + n > limits::kMaxPartBytes) throw OpenError(OpenFailure::TooLarge, path, part);
            whole_.append(buf, n);
        }
        xml::toUtf8(whole_, path, part);
        converted_ = true;
    }
    bool converted() const { return converted_; }
    std::string_view whole() const { return whole_; }
    std::size_t read(char* out, std::size_t n) {
        if (headUsed_ < head_.size()) {
            const std::size_t k = std::min(n, head_.size() - headUsed_);
            std::memcpy(out, head_.data() + headUsed_, k);
            headUsed_ += k;
            return k;
        }
        return pipe_.read(out, n);
    }

private:
    InflatePipe& pipe_;
    std::string head_;
    std::size_t headUsed_ = 0;
    std::string whole_;
    bool converted_ = false;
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

    std::vector<std::string> streamed;
    for (const std::string& part : parts)
        if (!part.empty()) streamed.push_back(part);
    InflatePipe pipe(source, std::move(streamed));

    // A part read again goes through this thread's own zip handle, one part at a time.
    std::unique_ptr<ZipArchive::EntryReader> again;
    auto reopen = [&](const std::string& part) {
        return [&, part]() -> xml::XmlReader::Feed {
            again = package.open(part);
            return [&](char* out, std::size_t n) { return again->read(out, n); };
        };
    };

    StringPool ownTexts;
    // Room for the texts the sheet parts may hold, taken once: growing the pool by copies
    // would hold a big workbook's texts twice at its peak, while room never written to
    // costs no memory.
    std::uint64_t partBytes = 0;
    for (const std::string& part : parts)
        if (!part.empty()) partBytes += package.statedSize(part);
    if (partBytes >= kReserveTextsFrom)
        ownTexts.reserve(static_cast<std::size_t>(partBytes / 32), static_cast<std::size_t>(partBytes / 2));
    WorkbookCells workbookCells{0, source.watch};
    xlsx::SheetContext context{source.path, ownTexts, data->styles, book.date1904, &workbookCells};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Sheet& sheet = *data->sheets[i];
        if (parts[i].empty()) {
            sheet.finish();
            continue;
        }
        SheetPartFeed feed(pipe, source.path, parts[i]);
        if (feed.converted())
            xlsx::readWorksheet(feed.whole(), parts[i], context, sheet);
        else
            xlsx::readWorksheet([&feed](char* out, std::size_t n) { return feed.read(out, n); }, reopen(parts[i]),
                                package.statedSize(parts[i]), parts[i], context, sheet);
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
