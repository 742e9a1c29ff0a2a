#include "excel/ods/ods_formula.h"

#include <cctype>
#include <vector>

#include "excel/formula_text.h"

namespace soronea::excel::ods {
namespace {

struct Part {
    std::string sheet;  // as written, quotes kept, without "$"
    std::string cell;   // A1, $A$1, A:A, #REF!
};

// "$Sheet1.A1", ".A1", "'My sheet'.B2": the sheet is what stands before the last dot
// outside quotes.
Part splitPart(std::string_view p) {
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] == '\'') {
            i = quotedEnd(p, i);
            continue;
        }
        if (p[i] == '.') dot = i;
        ++i;
    }
    Part out;
    if (dot == std::string_view::npos) {
        out.cell = p;
        return out;
    }
    std::string_view sheet = p.substr(0, dot);
    if (!sheet.empty() && sheet.front() == '$') sheet.remove_prefix(1);
    out.sheet = sheet;
    out.cell = p.substr(dot + 1);
    return out;
}

// The inside of [...]: one reference or a range of two.
std::string reference(std::string_view inside) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t i = 0; i < inside.size();) {
        if (inside[i] == '\'') {
            i = quotedEnd(inside, i);
            continue;
        }
        if (inside[i] == ':') {
            parts.push_back(inside.substr(from, i - from));
            from = i + 1;
        }
        ++i;
    }
    parts.push_back(inside.substr(from));
    if (parts.size() > 2 || inside.find('#') != std::string_view::npos) {
        // An external file or an error the suite left in the reference.
        if (inside.find("#REF!") != std::string_view::npos) return "#REF!";
        std::string kept = "[";  // appended: a literal before a temporary sets off GCC 12's false -Wrestrict
        kept += inside;
        kept += ']';
        return kept;
    }
    const Part a = splitPart(parts[0]);
    std::string out;
    if (!a.sheet.empty()) out = a.sheet;
    if (parts.size() == 2) {
        const Part b = splitPart(parts[1]);
        if (!b.sheet.empty() && b.sheet != a.sheet) out += ":" + b.sheet;
        if (!out.empty()) out += '!';
        return out + a.cell + ":" + b.cell;
    }
    if (!out.empty()) out += '!';
    return out + a.cell;
}

}  // namespace

std::string odsFormulaToA1(std::string_view f) {
    // the namespace before "=": of:, oooc:, msoxl:
    if (const auto colon = f.find(':'); colon != std::string_view::npos && colon + 1 < f.size() && f[colon + 1] == '=' &&
                                        f.substr(0, colon).find_first_of("\"'[(") == std::string_view::npos)
        f.remove_prefix(colon + 1);
    std::string out;
    out.reserve(f.size());
    if (f.empty() || f.front() != '=') out += '=';
    int braces = 0;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (c == '"' || c == '\'') {
            const std::size_t j = quotedEnd(f, i);
            out.append(f.substr(i, j - i));
            i = j;
        } else if (c == '[') {
            std::size_t j = i + 1;
            while (j < f.size() && f[j] != ']') {
                if (f[j] == '\'') j = quotedEnd(f, j);
                else ++j;
            }
            out += reference(f.substr(i + 1, j - i - 1));
            i = j < f.size() ? j + 1 : j;
        } else if (c == '#') {
            // an error constant keeps its "!" ("#VALUE!"), which is no intersection here
            std::size_t j = i + 1;
            while (j < f.size() && ((f[j] >= 'A' && f[j] <= 'Z') || (f[j] >= 'a' && f[j] <= 'z') ||
                                    (f[j] >= '0' && f[j] <= '9') || f[j] == '/'))
                ++j;
            if (j < f.size() && (f[j] == '!' || f[j] == '?')) ++j;
            out.append(f.substr(i, j - i));
            i = j;
        } else if (c == '$' && i + 1 < f.size() && f[i + 1] == '$') {
            i += 2;  // a named expression, "$$Name", is shown by its name
        } else if (c == '{') {
            ++braces;
            out += c;
            ++i;
        } else if (c == '}') {
            --braces;
            out += c;
            ++i;
        } else if (c == ';') {
            out += ',';  // between arguments, and between the columns of an inline array
            ++i;
        } else if (c == '|' && braces > 0) {
            out += ';';
            ++i;
        } else if (c == '~') {
            out += ',';
            ++i;
        } else if (c == '!') {
            out += ' ';
            ++i;
        } else if (f.compare(i, 6, "TRUE()") == 0 || f.compare(i, 7, "FALSE()") == 0) {
            const bool t = f[i] == 'T';
            out += t ? "TRUE" : "FALSE";
            i += t ? 6 : 7;
        } else if (f.compare(i, 14, "COM.MICROSOFT.") == 0) {
            i += 14;  // a function of the other suite, written under its own name
        } else if (f.compare(i, 7, "LEGACY.") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(f[i - 1])))) {
            i += 7;  // the older statistical functions, which the other suite names plainly
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace soronea::excel::ods
