#include <future>
#include <optional>

#include "excel/limits.h"
#include "excel/container/inflate_pipe.h"
#include "excel/xml/fed_part.h"
#include "excel/xml/xml_reader.h"
#include "excel/xml/xml_text.h"

#include "excel/open_error.h"
#include "excel/readers.h"
#include "excel/xlsx/background_task.h"
#include "excel/container/opc_package.h"
#include "excel/xlsx/xlsx_rich_text.h"
#include "excel/ooxml/xlsx_comments.h"
#include "excel/ooxml/xlsx_styles.h"
#include "excel/ooxml/xlsx_workbook_part.h"
#include "excel/xlsx/xlsx_worksheet.h"

namespace soronea::excel {
namespace {

using xlsx::Package;
using xlsx::Relationship;
using xlsx::firstOfType;
using xlsx::relTypeIs;

// Sheet parts that together inflate to this much get room for their texts at once.
constexpr std::uint64_t kReserveTextsFrom = 64u << 20;

// The notes of each sheet from the comment parts its relationships name: legacy ones
// first, so that a thread replaces the placeholder the suite writes beside it.
void readNotes(Package& package, const std::vector<Relationship>& workbookRels, const std::vector<std::string>& parts,
               WorkbookData& data) {
    std::optional<xlsx::Persons> persons;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        const std::vector<Relationship> rels = package.relationships(parts[i]);
        for (const Relationship& rel : rels)
            if (!rel.external && relTypeIs(rel, "comments") && package.has(rel.target))
                xlsx::readComments(package.readXml(rel.target), data.path, rel.target, *data.sheets[i]);
        for (const Relationship& rel : rels) {
            if (rel.external || !relTypeIs(rel, "threadedComment") || !package.has(rel.target)) continue;
            if (!persons) {
                persons.emplace();
                if (const Relationship* p = firstOfType(workbookRels, "person"); p && package.has(p->target))
                    *persons = xlsx::readPersons(package.readXml(p->target), data.path, p->target);
            }
            xlsx::readThreadedComments(package.readXml(rel.target), data.path, rel.target, *persons, *data.sheets[i]);
        }
        data.sheets[i]->finishNotes();
    }
}

}  // namespace

std::unique_ptr<WorkbookData> readXlsx(const Source& source) {
    Package package(source);
    const std::string workbookPart = package.workbookPart();
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    const std::vector<Relationship> rels = package.relationships(workbookPart);

    auto data = std::make_unique<WorkbookData>();
    data->path = source.path;
    data->format = FileFormat::Xlsx;
    data->date1904 = book.date1904;

    std::vector<Rgb> themeColors;
    if (const Relationship* theme = firstOfType(rels, "theme"); theme && package.has(theme->target)) {
        // No value depends on the theme: a damaged one (a byte order mark encoded twice,
        // by a program that read the part as text) leaves the Office theme's colours, as
        // another reader opens such a file. A bomb is still refused (TooLarge).
        try {
            themeColors = xlsx::readThemeColors(package.readXml(theme->target), source.path, theme->target);
        } catch (const OpenError& e) {
            if (e.failure() != OpenFailure::Corrupt) throw;
        }
    }
    if (const Relationship* styles = firstOfType(rels, "styles"); styles && package.has(styles->target))
        xlsx::readStyles(package.readXml(styles->target), source.path, styles->target, themeColors, data->styles);

    const std::vector<std::string> parts = xlsx::addSheets(*data, book.sheets, rels, package);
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

    InflatePipe pipe(source, xlsx::partsRead(parts));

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
    std::vector<std::uint64_t> stated(parts.size());
    std::uint64_t partBytes = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty()) partBytes += stated[i] = package.statedSize(parts[i]);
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
        // Parsed as it inflates, or, when its first bytes show another encoding than UTF-8,
        // whole and converted.
        pipe.nextPart();
        const xml::XmlReader::Feed fromPipe = [&pipe](char* out, std::size_t n) { return pipe.read(out, n); };
        std::string head = xml::takeHead(fromPipe, xml::kEncodingHead);
        if (xml::parsesAsItStands(head)) {
            xlsx::readWorksheet(xml::takenFirst(std::move(head), fromPipe), reopen(parts[i]), stated[i], parts[i],
                                context, sheet);
        } else {
            std::string whole = xml::readWhole(std::move(head), fromPipe, limits::kMaxPartBytes, source.path, parts[i]);
            xml::toUtf8(whole, source.path, parts[i]);
            xlsx::readWorksheet(std::string_view(whole), parts[i], context, sheet);
        }
    }

    readNotes(package, rels, parts, *data);

    const std::vector<std::uint32_t> sharedStrings = sharedJob.valid() ? sharedJob.get() : std::vector<std::uint32_t>();
    // One pool takes the other's texts: the smaller is copied, so that a sheet full of
    // long formula texts does not hold them twice.
    std::uint32_t sharedBase = 0, ownBase = 0;
    if (ownTexts.bytes() > data->strings.bytes()) {
        StringPool shared = std::move(data->strings);
        data->strings = std::move(ownTexts);
        sharedBase = static_cast<std::uint32_t>(data->strings.size());
        data->strings.append(shared);
    } else {
        ownBase = static_cast<std::uint32_t>(data->strings.size());
        data->strings.append(ownTexts);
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
    const xlsx::WorkbookPart book = xlsx::readWorkbookPart(package.readXml(workbookPart), source.path, workbookPart);
    std::vector<std::string> names;
    names.reserve(book.sheets.size());
    for (const auto& s : book.sheets) names.push_back(s.name);
    return names;
}

}  // namespace soronea::excel
