/*
 * Converts comparison settings to JSON text and back, and saves or loads that text as a file. Both
 * directions run from one table, kFields, whose rows pair a key with a form; write and read
 * dispatch on that form. Loading fills a local object that starts from the defaults and is
 * returned only if the whole text is accepted, so a refusal hands back no half-read settings. A
 * refusal carries a line and a reason, which the file loader puts into one sentence with the path.
 */
#include "engine/settings_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <variant>
#include <vector>

#include "engine/criteria_table.h"
#include "engine/json_tree.h"
#include "engine/left_out_cells.h"
#include "excel/writer/file_commit.h"
#include "excel/writer/painted_copy.h"

namespace soronea::engine {
namespace {

using Kind = JsonNode::Kind;

constexpr std::string_view kVersionKey = "soronea_settings";
// Compared only when reading. settingsJson writes the 1 as literal text and the refusal message
// names it too, so a new version has to be changed in all three places.
constexpr double kVersion = 1;
// A settings file is a few hundred bytes; one far larger is not one.
constexpr std::size_t kLargest = 1 << 20;

// The accessor returns a reference, so one function serves both saving and loading. That is why
// the writers take a settings object that is not const.
struct BoolAt {
    bool& (*at)(ComparisonSettings&);
};
struct TextAt {
    std::string& (*at)(ComparisonSettings&);
    // Whether a text may be stored; why not in `why`.
    bool (*valid)(const std::string& text, std::string& why);
};
// Both bounds are inclusive.
struct NumberAt {
    double& (*at)(ComparisonSettings&);
    double least, most;
};
// A setting with a form of its own.
struct OwnForm {
    // Gives the complete JSON value, with any quotes or braces it needs, since the caller adds
    // only the key.
    std::string (*write)(ComparisonSettings& s);
    // `line` starts as the node's; a part of it that is wrong moves it to its own.
    bool (*read)(const JsonNode& node, ComparisonSettings& s, std::string& why, std::size_t& line);
};

struct Field {
    std::string_view key;
    // A new form needs a handler in both write and read, or their std::visit calls do not compile.
    std::variant<BoolAt, TextAt, NumberAt, OwnForm> form;
};

// Without a precision, std::to_chars gives the shortest text that reads back as the same double,
// with a decimal point whatever the locale: 0.1 gives "0.1". That text fits in 32 characters for
// any double.
std::string numberJson(double v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string quotedKey(std::string_view key) { return "「" + std::string(key) + "」"; }

std::string criteriaJson(ComparisonSettings& s) {
    std::string out = "{";
    // The size test places the commas: at the first criterion only "{" has been written, so none
    // goes before it. Criteria that are off are written as well, so a saved file does not depend
    // on the defaults.
    for (const Criterion& c : kCriteria)
        out += (out.size() > 1 ? ", " : "") + jsonQuoted(c.key) + ": " + (isOn(s, c) ? "true" : "false");
    return out + "}";
}

// Criteria the object does not name keep the value already in the settings. Those read before a
// wrong one are already stored, so the caller has to drop the settings on false.
bool readCriteria(const JsonNode& node, ComparisonSettings& s, std::string& why, std::size_t& line) {
    if (node.kind != Kind::Object) {
        why = quotedKey("criteria") + "には比較対象ごとの true か false を {…} で書きます";
        return false;
    }
    for (const auto& [key, value] : node.members) {
        // Moved before the checks, so that a refusal points at the criterion's own line and not at
        // the start of the object.
        line = value.line;
        const Criterion* c = criterionByKey(key);
        if (!c) {
            why = quotedKey(key) + "という比較対象はありません";
            return false;
        }
        if (value.kind != Kind::Boolean) {
            why = "比較対象" + quotedKey(key) + "には true か false を書きます";
            return false;
        }
        s.*(c->setting) = value.boolean;
    }
    return true;
}

// Swaps the outer bytes, as the stored colour has red lowest and the text has red first: a stored
// 255 gives "#FF0000". The stored value's top byte is dropped, so there are six digits at most,
// and '#', the digits and the closing null just fill the buffer.
std::string colorJson(ComparisonSettings& s) {
    const auto v = static_cast<std::uint32_t>(s.gHighlightColor);
    const std::uint32_t rgb = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", rgb & 0xFFFFFF);
    return jsonQuoted(buf);
}

// The reason is set up front because both refusals share it; the caller looks at it only on false.
// "#FF8000" is stored as 255 + 256 * 128 + 0 = 33023.
bool readColor(const JsonNode& node, ComparisonSettings& s, std::string& why, std::size_t&) {
    why = quotedKey("color") + "には \"#RRGGBB\" の形で色を書きます";
    if (node.kind != Kind::String || node.text.size() != 7 || node.text[0] != '#') return false;
    unsigned rgb = 0;
    const char* first = node.text.data() + 1;
    const auto [end, ec] = std::from_chars(first, first + 6, rgb, 16);
    // The end has to be checked too: for "12G456" std::from_chars succeeds but stops after "12".
    // Signs are refused as well, since the target is unsigned.
    if (ec != std::errc() || end != first + 6) return false;
    // RRGGBB as written on the web; the workbook colour is red + 256 * green + 65536 * blue.
    s.gHighlightColor = static_cast<std::int32_t>((rgb >> 16) + 256 * ((rgb >> 8) & 0xFF) + 65536 * (rgb & 0xFF));
    return true;
}

// Used for saving and loading alike, so a rule added here works both ways; the message in
// readSpace lists the names separately.
constexpr std::pair<SpaceRule, std::string_view> kSpaceRules[] = {
    {SpaceRule::Keep, "none"}, {SpaceRule::Ends, "ends"}, {SpaceRule::All, "all"}};

std::string spaceJson(ComparisonSettings& s) {
    for (const auto& [rule, name] : kSpaceRules)
        if (rule == s.noise.ignoreSpace) return jsonQuoted(name);
    // A rule missing from the table is saved as "none", which keeps the file loadable.
    return jsonQuoted("none");
}

// Names must match exactly, so "Ends" is refused. A value that is not a string matches no row and
// gets the same message.
bool readSpace(const JsonNode& node, ComparisonSettings& s, std::string& why, std::size_t&) {
    for (const auto& [rule, name] : kSpaceRules)
        if (node.kind == Kind::String && node.text == name) {
            s.noise.ignoreSpace = rule;
            return true;
        }
    why = quotedKey("ignore_space") + "には \"none\"・\"ends\"・\"all\" のどれかを書きます";
    return false;
}

bool anyText(const std::string&, std::string&) { return true; }

// The parse only checks the text; the setting stores the text itself, as written.
bool leftOutList(const std::string& text, std::string& why) {
    std::string error;
    if (parseLeftOut(text, error)) return true;
    why = error;
    // SettingsRefusal::text adds a full stop of its own, so one here would be doubled. The
    // character takes several bytes in UTF-8, hence the length taken from the literal.
    if (why.ends_with("。")) why.resize(why.size() - std::string_view("。").size());
    return false;
}

// Every setting but the version, in the order a saved file lists them. A criterion added to
// the table is saved under "criteria" with no line here.
const Field kFields[] = {
    {"criteria", OwnForm{criteriaJson, readCriteria}},
    {"color", OwnForm{colorJson, readColor}},
    {"align", BoolAt{[](ComparisonSettings& s) -> bool& { return s.alignRowsAndColumns; }}},
    {"keys", TextAt{[](ComparisonSettings& s) -> std::string& { return s.keyColumns; }, anyText}},
    {"sheets_by_name", BoolAt{[](ComparisonSettings& s) -> bool& { return s.pairSheetsByName; }}},
    {"tolerance", NumberAt{[](ComparisonSettings& s) -> double& { return s.noise.tolerance; }, 0, 1e300}},
    {"relative_tolerance",
     NumberAt{[](ComparisonSettings& s) -> double& { return s.noise.relativeTolerance; }, 0, 1}},
    {"ignore_case", BoolAt{[](ComparisonSettings& s) -> bool& { return s.noise.ignoreCase; }}},
    {"ignore_space", OwnForm{spaceJson, readSpace}},
    {"ignore_width", BoolAt{[](ComparisonSettings& s) -> bool& { return s.noise.ignoreWidth; }}},
    {"ignore_kana", BoolAt{[](ComparisonSettings& s) -> bool& { return s.noise.ignoreKana; }}},
    {"ignore", TextAt{[](ComparisonSettings& s) -> std::string& { return s.noise.ignoredCells; }, leftOutList}},
    {"ignore_hidden", BoolAt{[](ComparisonSettings& s) -> bool& { return s.noise.ignoreHidden; }}},
};

// Joins several lambdas into one callable whose overloads std::visit chooses among by the form
// held; the deduction guide below lets the braces work out the lambda types.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string write(const Field& f, ComparisonSettings& s) {
    // std::visit needs the same return type from every handler; without the one spelled out here,
    // this lambda would return a character pointer.
    return std::visit(Overloaded{[&](const BoolAt& b) -> std::string { return b.at(s) ? "true" : "false"; },
                                 [&](const TextAt& t) { return jsonQuoted(t.at(s)); },
                                 [&](const NumberAt& n) { return numberJson(n.at(s)); },
                                 [&](const OwnForm& o) { return o.write(s); }},
                      f.form);
}

// On false `why` holds the reason. The three plain forms store nothing unless the value is
// accepted, and leave `line` at the value's own line.
bool read(const Field& f, const JsonNode& node, ComparisonSettings& s, std::string& why, std::size_t& line) {
    return std::visit(
        Overloaded{[&](const BoolAt& b) {
                       if (node.kind != Kind::Boolean) {
                           why = quotedKey(f.key) + "には true か false を書きます";
                           return false;
                       }
                       b.at(s) = node.boolean;
                       return true;
                   },
                   [&](const TextAt& t) {
                       if (node.kind != Kind::String) {
                           why = quotedKey(f.key) + "には文字列を \"…\" で書きます";
                           return false;
                       }
                       if (!t.valid(node.text, why)) return false;
                       t.at(s) = node.text;
                       return true;
                   },
                   [&](const NumberAt& n) {
                       if (node.kind != Kind::Number) {
                           why = quotedKey(f.key) + "には数値を書きます";
                           return false;
                       }
                       // A NaN compares false with both bounds, so without the isfinite test it
                       // would pass. With bounds 0 and 1, 1 is accepted and 1.5 refused.
                       if (!std::isfinite(node.number) || node.number < n.least || node.number > n.most) {
                           why = quotedKey(f.key) + "の値 " + numberJson(node.number) + " は " + numberJson(n.least) +
                                 " から " + numberJson(n.most) + " の範囲にありません";
                           return false;
                       }
                       n.at(s) = node.number;
                       return true;
                   },
                   [&](const OwnForm& o) { return o.read(node, s, why, line); }},
        f.form);
}

}  // namespace

// Adds the closing full stop, so `what` is to be given without one.
std::string SettingsRefusal::text() const { return std::to_string(line) + "行目：" + what + "。"; }

std::string settingsJson(const ComparisonSettings& settings) {
    // A copy, because the table's accessors take settings that are not const.
    ComparisonSettings s = settings;
    // The version goes first without a comma after it, so each field can start with its own comma
    // and the last needs no special case.
    std::string out = "{\n  " + jsonQuoted(kVersionKey) + ": 1";
    for (const Field& f : kFields) out += ",\n  " + jsonQuoted(f.key) + ": " + write(f, s);
    return out + "\n}\n";
}

// Writes `refusal` only when it returns nothing. The first problem met ends the reading.
std::optional<ComparisonSettings> settingsFromJson(std::string_view json, SettingsRefusal& refusal) {
    std::size_t line = 1;
    std::string error;
    const auto root = parseJson(json, line, error);
    if (!root) {
        refusal = {line, "JSON として読めません（" + error + "）"};
        return std::nullopt;
    }
    if (root->kind != Kind::Object) {
        refusal = {root->line, "設定は {…} の中に書きます"};
        return std::nullopt;
    }
    ComparisonSettings s;
    // A setting the file leaves out keeps its default, so a file holding only the version is
    // valid.
    s.resetToDefaults();
    // The views point into the keys of `root`, which outlives them. The list stays short, because
    // an unknown key ends the reading at once.
    std::vector<std::string_view> seen;
    bool versioned = false;
    for (const auto& [key, node] : root->members) {
        for (const std::string_view k : seen)
            if (k == key) {
                refusal = {node.line, quotedKey(key) + "が2回書かれています"};
                return std::nullopt;
            }
        seen.push_back(key);
        // The version has no row in kFields and is dealt with here. It may stand anywhere among
        // the members, so its absence can be told only after the loop.
        if (key == kVersionKey) {
            if (node.kind != Kind::Number || node.number != kVersion) {
                refusal = {node.line, quotedKey(key) + "には 1 を書きます"};
                return std::nullopt;
            }
            versioned = true;
            continue;
        }
        const Field* field = nullptr;
        for (const Field& f : kFields)
            if (f.key == key) field = &f;
        if (!field) {
            refusal = {node.line, quotedKey(key) + "という設定はありません"};
            return std::nullopt;
        }
        std::string why;
        // Starts at the value's line; a form with parts, such as the criteria, may move it further
        // down.
        std::size_t line = node.line;
        if (!read(*field, node, s, why, line)) {
            refusal = {line, why};
            return std::nullopt;
        }
    }
    if (!versioned) {
        refusal = {root->line, quotedKey(kVersionKey) + "がありません（Soronea の設定ファイルではありません）"};
        return std::nullopt;
    }
    return s;
}

// Empty when the file is written, else the reason. Only SaveError becomes text.
std::string saveSettingsFile(const std::string& path, const ComparisonSettings& settings) {
    try {
        excel::writer::commitFile(path, settingsJson(settings));
    } catch (const excel::SaveError& e) {
        return excel::saveReasonText(e.failure());
    }
    return {};
}

std::optional<ComparisonSettings> loadSettingsFile(const std::string& path, std::string& error) {
    const std::string name = "設定ファイル「" + path + "」";
    // The overloads taking an error code do not throw. A path that does not exist passes the test
    // below and is reported when the open fails.
    std::error_code ec;
    // A FIFO or a device would block the read or never end.
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        error = name + "は通常のファイルではありません。";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = name + "を開けません。";
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    // The last read usually fails for want of a full buffer yet still delivers bytes, so gcount is
    // asked too: 5,000 bytes come as 4,096 and then 904, and the next read gives 0 and ends the
    // loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Checked after each piece, so at most one buffer more than the limit is held, however
        // large the file.
        if (text.size() > kLargest) {
            error = name + "は設定ファイルとしては大きすぎます。";
            return std::nullopt;
        }
    }
    // Reaching the end sets the fail and end bits but not the bad bit, which is left to mark a
    // real read error.
    if (in.bad()) {
        error = name + "を読めません。";
        return std::nullopt;
    }
    // A byte order mark, as some editors write.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    SettingsRefusal refusal;
    auto s = settingsFromJson(text, refusal);
    if (!s) error = name + "の" + refusal.text();
    return s;
}

}  // namespace soronea::engine
