/*
 * Saves a workbook with its edits, in one of two ways. Where the book is not copied through the
 * model, PackagePatch opens the original package, groups the edit steps by sheet, rewrites the
 * sheet parts that have edits and adds parts for new sheets. Writing the cells calls back into
 * cellXml, which collects new texts in SharedStrings and new formats in CarriedStyles, so those
 * two parts are written after the sheets. Otherwise the package is built anew from the model,
 * which must hold the edits already in both ways. saveEditedWorkbook builds the bytes before it
 * commits the file.
 */
#include "excel/writer/edited_save.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "excel/cell_reference.h"
#include "excel/container/opc_package.h"
#include "excel/formula_text.h"
#include "excel/ooxml/xlsx_workbook_part.h"
#include "excel/open_error.h"
#include "excel/path_extension.h"
#include "excel/source.h"
#include "excel/writer/file_commit.h"
#include "excel/writer/model_package.h"
#include "excel/writer/original_package.h"
#include "excel/writer/package_paint.h"
#include "excel/writer/painted_copy.h"
#include "excel/writer/sheet_edit_plan.h"
#include "excel/writer/sheet_part_edit.h"
#include "excel/writer/styles_layout.h"
#include "excel/writer/xml_splice.h"
#include "excel/writer/zip_output.h"
#include "excel/xml/xml_text.h"

namespace soronea::excel {
namespace {

using writer::qualifiedName;

// The shortest text that reads back as the same double, whatever the locale: 0.1 gives 0.1. No
// double needs more than 24 characters this way, so the buffer cannot run out.
std::string numberText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string decoded(std::string_view raw) {
    std::string out;
    return std::string(xml::decodeText(raw, xml::TextIn::Content, xml::BadReference::KeepAsWritten, out).text);
}

// Inserts `text` before the last end tag of a part (its root's).
void insertBeforeRootEnd(std::string& xml, const std::string& text, const std::string& part) {
    const auto end = xml.rfind("</");
    // A root written as one empty tag has no end tag to insert before, so it ends here too.
    if (end == std::string::npos) throw OpenError(OpenFailure::Corrupt, {}, part);
    xml.insert(end, text);
}

// The shared strings part with the texts the edits write appended; a plain text the part
// holds already is reused.
class SharedStrings {
public:
    // One pass over the part, with `depth` the number of elements open. It numbers the items in
    // file order, since cells refer to them by position, and notes where the root's tags lie for
    // xml().
    explicit SharedStrings(std::string xml) : xml_(std::move(xml)) {
        writer::XmlTagScanner scan(xml_);
        writer::XmlTag tag;
        int depth = 0;
        std::size_t siStart = 0;
        while (scan.next(tag)) {
            if (tag.kind == writer::XmlTag::End) {
                --depth;
                // The end tag has lowered the depth already, so 1 means a direct child of the
                // root.
                if (depth == 1 && tag.local() == "si") {
                    const std::string_view si = std::string_view(xml_).substr(siStart, tag.begin - siStart);
                    plainOf(si, count_);
                    ++count_;
                } else if (depth == 0 && tag.local() == "sst") {
                    endBegin_ = tag.begin;
                }
                continue;
            }
            if (depth == 0 && tag.local() == "sst") {
                rootBegin_ = tag.begin;
                rootEnd_ = tag.end;
                prefix_ = std::string(tag.prefix());
                empty_ = tag.kind == writer::XmlTag::Empty;
            }
            if (depth == 1 && tag.local() == "si") {
                // An empty item still takes up an index, though it has no text to reuse.
                if (tag.kind == writer::XmlTag::Empty) ++count_;
                else siStart = tag.end;
            }
            if (tag.kind == writer::XmlTag::Start) ++depth;
        }
        if (rootEnd_ == 0) throw OpenError(OpenFailure::Corrupt, {}, "sharedStrings without sst");
    }

    // The index a cell writes for `text`. New texts are numbered after the file's items: with 10
    // items in the part and 2 added, the next new one gets 12.
    std::uint32_t indexOf(const std::string& text) {
        ++references_;
        if (const auto it = index_.find(text); it != index_.end()) return it->second;
        const auto i = count_ + static_cast<std::uint32_t>(added_.size());
        const std::string si = qualifiedName(prefix_, "si"), t = qualifiedName(prefix_, "t");
        added_.push_back("<" + si + "><" + t + " xml:space=\"preserve\">" + writer::escapeXml(text) + "</" + t + "></" + si + ">");
        // Remembered, so that a second cell with the same text shares the item.
        index_.emplace(text, i);
        return i;
    }
    bool changed() const { return !added_.empty(); }

    // Puts the part together from the original text, a root tag with new counts, and the added
    // items before the root's end tag. Bytes outside these places stay as they were.
    std::string xml() const {
        std::string items;
        for (const auto& a : added_) items += a;
        std::string start(std::string_view(xml_).substr(rootBegin_, rootEnd_ - rootBegin_));
        const std::uint32_t unique = count_ + static_cast<std::uint32_t>(added_.size());
        if (empty_) {
            // Cuts the "/>" of an empty root and the spaces before it, so that the tag can open an
            // element with items in it.
            start.resize(start.size() - 2);
            while (!start.empty() && start.back() == ' ') start.pop_back();
            start += ">";
        }
        start = writer::setAttribute(start, "uniqueCount", std::to_string(unique));
        // The total is written only where the part gave one; it grows by one for each call of
        // indexOf, reused texts included.
        if (const auto count = writer::unsignedNumber(writer::attribute(start, "count")))
            start = writer::setAttribute(start, "count", std::to_string(*count + references_));
        if (empty_) return xml_.substr(0, rootBegin_) + start + items + "</" + qualifiedName(prefix_, "sst") + ">" + xml_.substr(rootEnd_);
        return xml_.substr(0, rootBegin_) + start + xml_.substr(rootEnd_, endBegin_ - rootEnd_) + items + xml_.substr(endBegin_);
    }

private:
    void plainOf(std::string_view si, std::uint32_t index) {
        // only <t>text</t>: a rich text or a phonetic guide is not the plain text
        const auto open = si.find('<');
        if (open == std::string_view::npos) return;
        const auto openEnd = si.find('>', open);
        const auto close = si.find("</", openEnd);
        if (openEnd == std::string_view::npos || close == std::string_view::npos) return;
        // The next tag after the opening one must be the first end tag, and that must close the
        // item. For <t>a</t> the end tag starts at 4 and its ">" is at 7, so 7 + 1 equals the size
        // of 8.
        if (si.find('<', openEnd) != close || si.find('>', close) + 1 != si.size()) return;
        // The name ends at a space, ">" or "/", so a t with an xml:space attribute counts as well.
        const std::string_view name = si.substr(open + 1, si.find_first_of(" >/", open + 1) - open - 1);
        if (name != qualifiedName(prefix_, "t") || si[openEnd - 1] == '/') return;
        // emplace leaves an entry that is there alone, so of equal texts the first index is kept.
        index_.emplace(decoded(si.substr(openEnd + 1, close - openEnd - 1)), index);
    }

    std::string xml_;
    // Offsets into xml_: the root's start tag from rootBegin_ to rootEnd_, and the start of its
    // end tag. A rootEnd_ of 0 means that no root was found.
    std::size_t rootBegin_ = 0, rootEnd_ = 0, endBegin_ = 0;
    bool empty_ = false;
    std::string prefix_;
    std::uint32_t count_ = 0, references_ = 0;
    std::unordered_map<std::string, std::uint32_t> index_;
    std::vector<std::string> added_;
};

// The styles part with the cell formats the edits carry in appended: a format the part has
// already (as the model sees formats) is reused.
class CarriedStyles {
public:
    CarriedStyles(std::string xml, const StyleTable& model) : xml_(std::move(xml)), model_(model) {
        layout_ = writer::scanStyles(xml_);
        // The counts come from the file's XML and not from the model, because an index in the file
        // is a position among these children. Loops that look into the model are bounded by both.
        xfCount_ = static_cast<std::uint32_t>(layout_.sections[writer::CellXfs].children.size());
        fontCount_ = static_cast<std::uint32_t>(layout_.sections[writer::Fonts].children.size());
        fillCount_ = static_cast<std::uint32_t>(layout_.sections[writer::Fills].children.size());
    }

    // The xf index for `format`, `current` (the cell's own s) first.
    std::uint32_t indexOf(const CarriedFormat& format, std::optional<std::uint32_t> current) {
        // Without a root or any cell format there is nothing to append to, so the cell gets the
        // default 0.
        if (layout_.rootStartEnd == std::string_view::npos || xfCount_ == 0) return 0;
        // The cell's own format goes first because an xf can hold more than a CarriedFormat does,
        // a border for one; another index that looks equal here could lose it.
        if (current && *current < xfCount_ && carriedFormat(model_, *current) == format) return *current;
        for (std::uint32_t i = 0; i < xfCount_ && i < model_.formats.size(); ++i)
            if (carriedFormat(model_, i) == format) return i;
        if (const auto it = added_.find(key(format)); it != added_.end()) return it->second;
        // New formats follow the file's: with 12 in the part and 1 added, this one gets 13. The
        // order of xfs_ must therefore stay the order of adding.
        const std::uint32_t index = xfCount_ + static_cast<std::uint32_t>(xfs_.size());
        std::string xf = "<" + q(writer::CellXfs, "xf") + " numFmtId=\"" + std::to_string(numFmtOf(format.numFmtCode)) +
                         "\" fontId=\"" + std::to_string(fontOf(format.font)) + "\" fillId=\"" +
                         std::to_string(fillOf(format.fill)) + "\" borderId=\"0\"";
        // xfId points into cellStyleXfs, so it is written only when that section has an entry 0.
        if (!layout_.sections[writer::CellStyleXfs].children.empty()) xf += " xfId=\"0\"";
        xf += " applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\"/>";
        xfs_.push_back(std::move(xf));
        added_.emplace(key(format), index);
        return index;
    }
    bool changed() const { return !xfs_.empty(); }

    std::string xml() const {
        writer::Splice splice;
        append(splice, writer::NumFmts, numFmts_);
        append(splice, writer::Fonts, fonts_);
        append(splice, writer::Fills, fills_);
        append(splice, writer::CellXfs, xfs_);
        return splice.apply(xml_);
    }

private:
    // One string for each distinct format, to look up those already added. The separator keeps a
    // name from running into the size, and "-" stands for no colour: Arial 11 bold in General
    // gives Arial, 11b-, - and General, with separators between.
    static std::string key(const CarriedFormat& f) {
        return f.font.name + '\x1f' + numberText(f.font.size) + (f.font.bold ? "b" : "") + (f.font.italic ? "i" : "") +
               (f.font.color ? std::to_string(*f.font.color) : "-") + '\x1f' + (f.fill ? std::to_string(*f.fill) : "-") +
               '\x1f' + f.numFmtCode;
    }
    // The element name with the prefix its section uses, or the root's prefix when the section is
    // not there and append() will create it.
    std::string q(int section, std::string_view local) const {
        const auto& s = layout_.sections[section];
        return qualifiedName(s.present ? s.prefix : layout_.rootPrefix, local);
    }

    // The id for a format code, tried in this order: General as 0, the codes the file defines, the
    // ids below 164, the codes added by this save, and last a new id.
    std::uint32_t numFmtOf(const std::string& code) {
        if (code == "General") return 0;
        for (const auto& [id, text] : model_.numFmtCodes)
            if (text == code) return id;
        for (std::uint32_t id = 1; id < 164; ++id) {
            // An id the file defines itself is passed over: its code was compared in the loop
            // above.
            bool custom = false;
            for (const auto& e : model_.numFmtCodes) custom = custom || e.first == id;
            if (!custom && model_.numFmtCode(id) == code) return id;
        }
        if (const auto it = numFmtIds_.find(code); it != numFmtIds_.end()) return it->second;
        // Custom ids start at 164 and go above the highest in the file: with 170 the highest, the
        // first code added gets 171 and the second 172.
        std::uint32_t id = 164;
        for (const auto& e : model_.numFmtCodes) id = std::max(id, e.first + 1);
        id += static_cast<std::uint32_t>(numFmtIds_.size());
        numFmtIds_.emplace(code, id);
        numFmts_.push_back("<" + q(writer::NumFmts, "numFmt") + " numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                           writer::escapeXml(code) + "\"/>");
        return id;
    }
    std::uint32_t fontOf(const Font& font) {
        for (std::uint32_t i = 0; i < fontCount_ && i < model_.fonts.size(); ++i)
            if (model_.fonts[i] == font) return i;
        // Fill and format code are left empty in the key, so that only the font decides whether it
        // was added before.
        const std::string k = key(CarriedFormat{font, {}, {}});
        if (const auto it = fontIds_.find(k); it != fontIds_.end()) return it->second;
        const std::uint32_t id = fontCount_ + static_cast<std::uint32_t>(fonts_.size());
        std::string f = "<" + q(writer::Fonts, "font") + ">";
        if (font.bold) f += "<" + q(writer::Fonts, "b") + "/>";
        if (font.italic) f += "<" + q(writer::Fonts, "i") + "/>";
        f += "<" + q(writer::Fonts, "sz") + " val=\"" + numberText(font.size) + "\"/>";
        if (font.color) f += "<" + q(writer::Fonts, "color") + " rgb=\"" + writer::argbText(*font.color) + "\"/>";
        f += "<" + q(writer::Fonts, "name") + " val=\"" + writer::escapeXml(font.name) + "\"/></" + q(writer::Fonts, "font") + ">";
        fonts_.push_back(std::move(f));
        fontIds_.emplace(k, id);
        return id;
    }
    std::uint32_t fillOf(const std::optional<Rgb>& fill) {
        // Fill 0 is the one without a pattern.
        if (!fill) return 0;
        // a fill of a cell format the model sees with this colour
        const auto& xfs = layout_.sections[writer::CellXfs].children;
        // The model gives a format's colour but not its fillId, so the id is read from the xf at
        // the same position in the XML. The text is cut at the first ">" to look at the start tag
        // alone.
        for (std::uint32_t i = 0; i < xfCount_ && i < model_.formats.size(); ++i)
            if (model_.formats[i].fill == fill) {
                const std::string_view xf = std::string_view(xml_).substr(xfs[i].first, xfs[i].second - xfs[i].first);
                if (const auto id = writer::unsignedNumber(writer::attribute(xf.substr(0, xf.find('>') + 1), "fillId"))) return *id;
            }
        if (const auto it = fillIds_.find(*fill); it != fillIds_.end()) return it->second;
        // Fills 0 and 1 are reserved, so the first new one is never below 2. In a part without
        // fills it gets 2, and append() writes the two reserved ones before it.
        const std::uint32_t id = std::max<std::uint32_t>(fillCount_, 2) + static_cast<std::uint32_t>(fills_.size());
        fills_.push_back("<" + q(writer::Fills, "fill") + "><" + q(writer::Fills, "patternFill") + " patternType=\"solid\"><" +
                         q(writer::Fills, "fgColor") + " rgb=\"" + writer::argbText(*fill) + "\"/><" + q(writer::Fills, "bgColor") +
                         " indexed=\"64\"/></" + q(writer::Fills, "patternFill") + "></" + q(writer::Fills, "fill") + ">");
        fillIds_.emplace(*fill, id);
        return id;
    }

    // Adds `items` to the end of one section and sets its count to match. The section may be
    // missing, an empty tag or filled, and each case needs its own splice.
    void append(writer::Splice& splice, int section, const std::vector<std::string>& items) const {
        if (items.empty()) return;
        const auto& s = layout_.sections[section];
        std::string text;
        std::size_t count = s.children.size();
        if (section == writer::Fills && count < 2) {
            // the two fills every part starts with, before those added
            text = "<" + q(section, "fill") + "><" + q(section, "patternFill") + " patternType=\"none\"/></" + q(section, "fill") + "><" +
                   q(section, "fill") + "><" + q(section, "patternFill") + " patternType=\"gray125\"/></" + q(section, "fill") + ">";
            // Ids were given out from 2 on, so with a single fill in the part they would not match
            // the positions; the save stops instead.
            if (count == 1) throw OpenError(OpenFailure::Corrupt, {}, "styles part with one fill");
            count = 2;
        }
        for (const auto& i : items) text += i;
        count += items.size();
        const std::string name = q(section, writer::kOrder[section]);
        if (!s.present) {
            // after the nearest section before it that is there
            std::size_t at = layout_.rootStartEnd;
            // The sections have a fixed order in the styles part, so a new one goes behind the
            // closest earlier one: after its only tag if that is empty, else after its end tag.
            // With none before it, it goes right after the root's start tag.
            for (int i = section - 1; i >= 0; --i)
                if (layout_.sections[i].present) {
                    at = layout_.sections[i].empty ? layout_.sections[i].startEnd : layout_.sections[i].endEnd;
                    break;
                }
            splice.insert(at, "<" + name + " count=\"" + std::to_string(count) + "\">" + text + "</" + name + ">");
        } else if (s.empty) {
            std::string open(s.startTag);
            // An empty tag loses its "/>" and becomes a start tag, followed by the items and an
            // end tag of its own.
            open.resize(open.size() - 2);
            while (!open.empty() && open.back() == ' ') open.pop_back();
            splice.replace(s.startBegin, s.startEnd, writer::setAttribute(open + ">", "count", std::to_string(count)) + text + "</" + name + ">");
        } else {
            splice.replace(s.startBegin, s.startEnd, writer::setAttribute(s.startTag, "count", std::to_string(count)));
            splice.insert(s.endBegin, text);
        }
    }

    std::string xml_;
    // A reference, so the model's style table has to outlive this object.
    const StyleTable& model_;
    writer::StylesLayout layout_;
    std::uint32_t xfCount_ = 0, fontCount_ = 0, fillCount_ = 0;
    std::vector<std::string> numFmts_, fonts_, fills_, xfs_;
    // What was added so far and its index or id: whole formats and fonts by key(), number formats
    // by their code.
    std::map<std::string, std::uint32_t> added_, fontIds_, numFmtIds_;
    std::map<Rgb, std::uint32_t> fillIds_;
};

// The steps grouped by sheet; sheets added by the edits are numbered after the file's.
struct Plans {
    // Keyed by the sheet's index in the model; a sheet without edits has no entry.
    std::map<std::size_t, writer::SheetEditPlan> sheets;
    std::vector<std::string> addedNames;  // of the sheets added and still there
};

// Replays the steps while `count` follows the number of sheets, so each index is checked against
// the workbook as it was at that step. In a file of 3 sheets, adding sheet 3, editing it and
// removing it again leaves neither a name nor a plan.
Plans plansOf(const WorkbookEdits& edits, std::size_t fileSheets) {
    Plans p;
    std::size_t count = fileSheets;
    for (const EditStep& step : edits.steps) {
        if (const auto* add = std::get_if<edit::AddSheet>(&step.edit)) {
            if (step.sheet != count) throw std::out_of_range("a sheet is added after the last one");
            p.addedNames.push_back(add->name);
            p.sheets.erase(count);
            ++count;
            continue;
        }
        if (std::holds_alternative<edit::RemoveSheet>(step.edit)) {
            // With `count` back at the file's own number there is no added sheet left, and a sheet
            // of the file cannot be removed.
            if (count == fileSheets || step.sheet + 1 != count) throw std::out_of_range("only an added sheet is removed");
            --count;
            p.addedNames.pop_back();
            // The edits of the removed sheet go with it; a sheet added later gets the same index
            // and must not inherit them.
            p.sheets.erase(count);
            continue;
        }
        if (step.sheet >= count) throw std::out_of_range("edit of sheet " + std::to_string(step.sheet) + ", which is not there");
        p.sheets[step.sheet].add(step.edit);
    }
    return p;
}

// Builds the new package out of the original one: build() collects replaced entries by index and
// added ones by name in out_, and bytes() then gives out_ the original bytes as its base. Good for
// one call of bytes(), which moves those bytes away.
class PackagePatch {
public:
    PackagePatch(const WorkbookData& book, const WorkbookEdits& edits)
        : book_(book), edits_(edits), bytes_(writer::readOriginalPackage(book)) {
        // A borrowed pointer: the book keeps the password and must outlive this object.
        out_.password = book.password.get();
    }

    std::string bytes(const std::string& destination) {
        try {
            build(destination);
        } catch (const OpenError& e) {
            // A part that cannot be read while saving is reported as a failure of the source file,
            // with the place the reader named.
            throw SaveError(SaveFailure::SourceUnreadable, book_.path, e.where());
        }
        // The package was opened over bytes_, so it has to go before those bytes are moved.
        package_.reset();
        out_.base = std::move(bytes_);
        return out_.bytes(destination);
    }

private:
    std::uint64_t indexOf(const std::string& part) const {
        const auto i = package_->entryOf(part);
        if (!i) throw SaveError(SaveFailure::SourceChanged, book_.path, "missing part " + part);
        return *i;
    }

    // Read on first use and then kept, so that changes for new sheets and for a template add up in
    // one copy, which build() writes at its end.
    std::string& contentTypes() {
        if (!types_) types_ = package_->readXml("[Content_Types].xml");
        return *types_;
    }

    void build(const std::string& destination) {
        package_ = std::make_unique<xlsx::Package>(
            Source{book_.path, {reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()}});
        const std::string workbookPart = package_->workbookPart();
        const auto rels = package_->relationships(workbookPart);
        const auto book = xlsx::readWorkbookPart(package_->readXml(workbookPart), book_.path, workbookPart);
        const auto byId = xlsx::internalById(rels);
        std::vector<std::string> sheetParts;
        for (const auto& entry : book.sheets) {
            const auto it = byId.find(entry.relId);
            // A sheet whose part is not found gets an empty name instead of being left out, so
            // that positions here stay equal to the model's sheet indexes.
            sheetParts.push_back(it != byId.end() && package_->has(it->second->target) ? it->second->target : std::string());
        }
        // the model's sheets as read are the file's first ones; an added sheet follows them
        std::size_t fileSheets = sheetParts.size();
        const Plans plans = plansOf(edits_, fileSheets);
        // The model has the edits applied, so it must have the file's sheets plus those added and
        // still there: 3 in the file and 2 added make 5. Anything else means the file is not the
        // one that was read.
        if (book_.sheets.size() != fileSheets + plans.addedNames.size())
            throw SaveError(SaveFailure::SourceChanged, book_.path, "the sheets differ");
        // Edits name their sheet by index alone, so the names must agree before a step is written
        // to a part.
        for (std::size_t i = 0; i < fileSheets; ++i)
            if (book.sheets[i].name != book_.sheets[i]->name)
                throw SaveError(SaveFailure::SourceChanged, book_.path, "the sheets differ");

        const xlsx::Relationship* stylesRel = xlsx::firstOfType(rels, "styles");
        std::optional<CarriedStyles> styles;
        std::string stylesPart;
        if (stylesRel && package_->has(stylesRel->target)) {
            stylesPart = stylesRel->target;
            styles.emplace(package_->readXml(stylesPart), book_.styles);
        }
        const xlsx::Relationship* sstRel = xlsx::firstOfType(rels, "sharedStrings");
        std::optional<SharedStrings> strings;
        std::string sstPart;
        if (sstRel && package_->has(sstRel->target)) {
            sstPart = sstRel->target;
            strings.emplace(package_->readXml(sstPart));
        }

        // Called for the cells the sheet edits write; through it `styles` and `strings` gather
        // what has to be appended.
        const writer::CellXml cellXml = [&](std::string_view prefix, std::uint32_t row, std::uint32_t col,
                                            const CellContent& content, const std::optional<std::string>& oldStyle) {
            return this->cellXml(prefix, row, col, content, oldStyle, styles, strings);
        };

        std::vector<std::string> addedParts;
        for (const auto& [index, plan] : plans.sheets) {
            const Sheet& sheet = *book_.sheets[index];
            // An added sheet has no entry in the package to replace.
            if (index >= fileSheets) continue;  // written below
            if (plan.empty() || sheetParts[index].empty() || sheet.kind != SheetKind::Worksheet) continue;
            out_.replaced.emplace_back(indexOf(sheetParts[index]),
                                       writer::editSheetPart(package_->readXml(sheetParts[index]), sheet.name, plan, cellXml));
        }
        if (!plans.addedNames.empty()) {
            std::string workbookXml = package_->readXml(workbookPart);
            const std::string relsName = xlsx::relsPartOf(workbookPart);
            std::string relsXml = package_->has(relsName) ? package_->readXml(relsName) : std::string();
            // The highest sheetId in use; new sheets count on from it, so ids 1, 2 and 5 are
            // followed by 6. The same scan finds the end of the sheet list.
            std::uint32_t sheetId = 0;
            std::size_t sheetsEnd = std::string::npos;
            {
                writer::XmlTagScanner scan(workbookXml);
                writer::XmlTag tag;
                while (scan.next(tag)) {
                    if (tag.kind != writer::XmlTag::End && tag.local() == "sheet")
                        sheetId = std::max(sheetId, writer::unsignedNumber(writer::attribute(scan.text(tag), "sheetId")).value_or(0));
                    if (tag.kind == writer::XmlTag::End && tag.local() == "sheets") sheetsEnd = tag.begin;
                }
            }
            if (sheetsEnd == std::string::npos) throw OpenError(OpenFailure::Corrupt, {}, workbookPart);
            const std::string folder = xlsx::folderOf(workbookPart);
            std::string sheetsXml, relsAdded;
            for (std::size_t k = 0; k < plans.addedNames.size(); ++k) {
                const std::size_t index = fileSheets + k;
                std::string name;
                // Looks for a free part name. With 3 sheets in the file the first try is
                // sheet4.xml, then sheet5.xml; addedParts is searched too, because the package
                // knows only the names in the file.
                for (int n = 1;; ++n) {
                    name = folder + "worksheets/sheet" + std::to_string(fileSheets + k + static_cast<std::size_t>(n)) + ".xml";
                    if (!package_->has(name) && std::find(addedParts.begin(), addedParts.end(), name) == addedParts.end()) break;
                }
                addedParts.push_back(name);
                const auto plan = plans.sheets.find(index);
                // A new sheet without edits still needs a part, so it is written empty.
                const std::string part = plan == plans.sheets.end()
                                             ? writer::newSheetPart()
                                             : writer::editSheetPart(writer::newSheetPart(), plans.addedNames[k], plan->second, cellXml);
                out_.added.emplace_back(name, part);
                const std::string id = "rIdSoroneaSheet" + std::to_string(k + 1);
                // The target is relative to the workbook part's folder, so that folder is cut from
                // the name.
                relsAdded += "<Relationship Id=\"" + id +
                             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
                             name.substr(folder.size()) + "\"/>";
                // The r prefix is declared on the element itself, so it does not depend on the
                // prefixes the workbook part declares.
                sheetsXml += "<sheet name=\"" + writer::escapeXml(plans.addedNames[k]) + "\" sheetId=\"" +
                             std::to_string(++sheetId) + "\" r:id=\"" + id +
                             "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"/>";
                insertBeforeRootEnd(contentTypes(),
                                    "<Override PartName=\"/" + name +
                                        "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>",
                                    "[Content_Types].xml");
            }
            // Inserted in one piece after the loop: the offset was found in the unchanged text and
            // holds for one insertion only.
            workbookXml.insert(sheetsEnd, sheetsXml);
            out_.replaced.emplace_back(indexOf(workbookPart), std::move(workbookXml));
            if (relsXml.empty()) {
                out_.added.emplace_back(relsName, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                                      relsAdded + "</Relationships>");
            } else {
                insertBeforeRootEnd(relsXml, relsAdded, relsName);
                out_.replaced.emplace_back(indexOf(relsName), std::move(relsXml));
            }
        }
        // Must come after the sheets, old and new, since writing their cells is what adds formats
        // and texts. An unchanged part is not replaced.
        if (styles && styles->changed()) out_.replaced.emplace_back(indexOf(stylesPart), styles->xml());
        if (strings && strings->changed()) out_.replaced.emplace_back(indexOf(sstPart), strings->xml());
        // May still change the content types, so it runs before they are moved into the output.
        untemplate(destination);
        if (types_) out_.replaced.emplace_back(indexOf("[Content_Types].xml"), std::move(*types_));
    }

    // One cell element. A carried format decides the style if there is a styles part, else the old
    // style attribute stays; the kind of value and the presence of a formula decide the type and
    // the child elements.
    std::string cellXml(std::string_view prefix, std::uint32_t row, std::uint32_t col, const CellContent& content,
                        const std::optional<std::string>& oldStyle, std::optional<CarriedStyles>& styles,
                        std::optional<SharedStrings>& strings) const {
        std::string c = "<" + qualifiedName(prefix, "c") + " r=\"" + cellReference(row, col) + "\"";
        if (content.format && styles) {
            const std::uint32_t s = styles->indexOf(*content.format, writer::unsignedNumber(oldStyle));
            // Style 0 is the default and needs no attribute.
            if (s != 0) c += " s=\"" + std::to_string(s) + "\"";
        } else if (oldStyle) {
            c += " s=\"" + writer::escapeXml(*oldStyle) + "\"";
        }
        // the model holds a formula as shown; the file needs the prefixes of newer functions back
        std::string formula = prefixedFormula(content.formula);
        // The file stores a formula without its equals sign: =A1+1 becomes A1+1.
        if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
        std::string type, value;
        switch (content.kind) {
        case ValueKind::Empty: break;
        case ValueKind::Number: value = numberText(content.number); break;
        // The model counts days in the 1900 system; a file in the 1904 system is 1462 days behind,
        // so 45000 is written as 43538.
        case ValueKind::Date: value = numberText(book_.date1904 ? content.number - 1462 : content.number); break;
        case ValueKind::Boolean:
            type = "b";
            value = content.number != 0 ? "1" : "0";
            break;
        case ValueKind::Error:
            type = "e";
            value = std::string(errorTextFromCode(content.errorCode));
            break;
        case ValueKind::Text:
            // A text that is a formula's result is written in place as its cached value. A plain
            // text goes to the shared strings, or into the cell itself when the package has no
            // such part.
            if (!formula.empty()) {
                type = "str";
                value = content.text;
            } else if (strings) {
                type = "s";
                value = std::to_string(strings->indexOf(content.text));
            } else {
                type = "inlineStr";
            }
            break;
        }
        if (!type.empty()) c += " t=\"" + type + "\"";
        // An empty cell remains as an element that carries its format. One with a formula but no
        // value gets the formula alone, without a cached result.
        if (formula.empty() && content.kind == ValueKind::Empty) return c + "/>";
        c += ">";
        if (!formula.empty()) c += "<" + qualifiedName(prefix, "f") + ">" + writer::escapeXml(formula) + "</" + qualifiedName(prefix, "f") + ">";
        if (type == "inlineStr") {
            const std::string is = qualifiedName(prefix, "is"), t = qualifiedName(prefix, "t");
            c += "<" + is + "><" + t + " xml:space=\"preserve\">" + writer::escapeXml(content.text) + "</" + t + "></" + is + ">";
        } else if (content.kind != ValueKind::Empty) {
            c += "<" + qualifiedName(prefix, "v") + ">" + writer::escapeXml(value) + "</" + qualifiedName(prefix, "v") + ">";
        }
        return c + "</" + qualifiedName(prefix, "c") + ">";
    }

    // A template saved under a workbook's name becomes a workbook, or the office suite refuses it.
    void untemplate(const std::string& destination) {
        const std::string from = lowerExtension(book_.path), to = lowerExtension(destination);
        // Nothing to do unless the source is a template and the destination is not.
        if ((from != ".xltx" && from != ".xltm") || to == ".xltx" || to == ".xltm") return;
        std::string& types = contentTypes();
        // One pair for plain templates and one for those with macros. After each replacement the
        // search goes on behind the new text.
        for (const auto& [a, b] : {std::pair<std::string, std::string>{"spreadsheetml.template.main+xml", "spreadsheetml.sheet.main+xml"},
                                   {"ms-excel.template.macroEnabled.main+xml", "ms-excel.sheet.macroEnabled.main+xml"}})
            for (auto at = types.find(a); at != std::string::npos; at = types.find(a, at + b.size())) types.replace(at, a.size(), b);
    }

    const WorkbookData& book_;
    const WorkbookEdits& edits_;
    std::string bytes_;
    std::unique_ptr<xlsx::Package> package_;
    // Empty until something needs the content types; then they are written back.
    std::optional<std::string> types_;
    writer::ZipOutput out_;
};

}  // namespace

std::string editedSavePath(const WorkbookData& book, const std::string& chosen) {
    if (!copiedThroughModel(book)) return chosen;
    std::string path = modelCopyPath(chosen);
    std::error_code ec;
    // Keeps the copy from replacing the file the book was read from: the last five characters, the
    // length of .xlsx, make way for "_" and the name is formed again. If the path does not exist,
    // equivalent() reports an error and returns false, and the path stays.
    if (std::filesystem::equivalent(path, book.path, ec)) path = modelCopyPath(path.substr(0, path.size() - 5) + "_");
    return path;
}

// The file's bytes without writing them. `path` still matters, since its extension decides whether
// a template becomes a workbook.
std::string editedWorkbookBytes(const WorkbookData& book, const WorkbookEdits& edits, const std::string& path) {
    if (path.empty()) throw SaveError(SaveFailure::WriteFailed, path, "no file name");
    if (!copiedThroughModel(book)) return PackagePatch(book, edits).bytes(path);
    // The model holds the edits already; only the paint is left out of its parts.
    writer::ZipOutput out;
    out.password = book.password.get();
    out.added = writer::modelPackage(book);
    return out.bytes(path);
}

// Returns the path written, which can differ from `chosen`. The bytes are complete before
// commitFile is called, so a failure while building them leaves the destination untouched.
std::string saveEditedWorkbook(const WorkbookData& book, const WorkbookEdits& edits, const std::string& chosen) {
    const std::string path = editedSavePath(book, chosen);
    writer::commitFile(path, editedWorkbookBytes(book, edits, path));
    return path;
}

}  // namespace soronea::excel
