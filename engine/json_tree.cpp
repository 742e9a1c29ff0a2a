/*
 * Reads JSON text into a tree of JsonNode by recursive descent, and writes strings back in quoted
 * form. parseJson runs one Parser over the text: document reads a single value, value picks the
 * kind from its first character, and object and array call value again for their contents. The
 * methods share the position at_, the line counter and the first error. A failure travels up as an
 * empty optional or false, and no partial tree is handed out.
 */
#include "engine/json_tree.h"

#include <charconv>
#include <cstdint>

#include "excel/utf8.h"

namespace soronea::engine {
namespace {

// Bounds the recursion, so deeply nested input ends in an error and not in an exhausted stack. The
// outermost value has depth 0, and a value at depth 65 is refused.
constexpr int kDeepest = 64;

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::optional<JsonNode> document() {
        auto v = value(0);
        if (!v) return std::nullopt;
        blank();
        if (at_ != s_.size()) return fail("値の後に余分な文字があります");
        return v;
    }

    // Where reading has got to, so after a failure it is the line on which the parser stopped,
    // which can lie below the start of the value it was reading.
    std::size_t line = 1;
    std::string error;

private:
    // Keeps the first message: the innermost reader knows best what went wrong, and a later call
    // on the way out does not replace it. Returns the empty result so that callers can fail in one
    // statement.
    std::optional<JsonNode> fail(const char* why) {
        if (error.empty()) error = why;
        return std::nullopt;
    }

    void blank() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
            // Line breaks are counted here and nowhere else. That suffices because a raw line
            // break inside a string is an error, so those in accepted text are all passed by this
            // loop.
            if (s_[at_] == '\n') ++line;
            ++at_;
        }
    }

    // Moves past `w` only on a match, so alternatives can be tried in turn. What follows the word
    // is not checked: in "truex" the word matches, and the caller then stops at the "x".
    bool word(std::string_view w) {
        if (s_.substr(at_, w.size()) != w) return false;
        at_ += w.size();
        return true;
    }

    std::optional<JsonNode> value(int depth) {
        if (depth > kDeepest) return fail("入れ子が深すぎます");
        blank();
        JsonNode n;
        n.line = line;
        if (at_ >= s_.size()) return fail("値がありません");
        const char c = s_[at_];
        if (c == '{') return object(n, depth);
        if (c == '[') return array(n, depth);
        if (c == '"') {
            n.kind = JsonNode::Kind::String;
            if (!string(n.text)) return std::nullopt;
            return n;
        }
        if (word("true") || word("false")) {
            n.kind = JsonNode::Kind::Boolean;
            // at_ is already past the word. Four characters back lies the 't' of "true", but the
            // 'a' of "false".
            n.boolean = s_[at_ - 4] == 't';
            return n;
        }
        if (word("null")) return n;
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = at_;
            while (at_ < s_.size() && std::string_view("+-.eE0123456789").find(s_[at_]) != std::string_view::npos) ++at_;
            n.kind = JsonNode::Kind::Number;
            // The loop above gathers characters that can occur in a number, and from_chars must
            // then use up all of them: "1-2" is refused because it stops at the second sign, and
            // 1e999 because it does not fit a double.
            const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + at_, n.number);
            if (ec != std::errc() || end != s_.data() + at_) return fail("数値が正しくありません");
            return n;
        }
        return fail("値として読めない文字があります");
    }

    std::optional<JsonNode> object(JsonNode& n, int depth) {
        n.kind = JsonNode::Kind::Object;
        ++at_;
        blank();
        if (at_ < s_.size() && s_[at_] == '}') {
            ++at_;
            return std::move(n);
        }
        while (true) {
            blank();
            // A key is required after each comma too, so a comma before the closing brace is an
            // error.
            if (at_ >= s_.size() || s_[at_] != '"') return fail("キーは \"…\" で書きます");
            std::string key;
            if (!string(key)) return std::nullopt;
            blank();
            if (at_ >= s_.size() || s_[at_] != ':') return fail("キーの後に「:」がありません");
            ++at_;
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            // Members are appended without a search for the key, so a repeated key stays in the
            // list as often as it was written.
            n.members.push_back({std::move(key), std::move(*v)});
            blank();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == '}') {
                ++at_;
                return std::move(n);
            }
            return fail("「,」か「}」がありません");
        }
    }

    std::optional<JsonNode> array(JsonNode& n, int depth) {
        n.kind = JsonNode::Kind::Array;
        ++at_;
        blank();
        if (at_ < s_.size() && s_[at_] == ']') {
            ++at_;
            return std::move(n);
        }
        while (true) {
            auto v = value(depth + 1);
            if (!v) return std::nullopt;
            n.items.push_back(std::move(*v));
            blank();
            if (at_ < s_.size() && s_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < s_.size() && s_[at_] == ']') {
                ++at_;
                return std::move(n);
            }
            return fail("「,」か「]」がありません");
        }
    }

    // from_chars stops at the first character that is no hex digit, so the end has to be compared
    // as well: "12G4" would otherwise pass as 0x12. The position moves only on success.
    bool hex4(std::uint32_t& v) {
        if (at_ + 4 > s_.size()) return false;
        const auto [end, ec] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, v, 16);
        if (ec != std::errc() || end != s_.data() + at_ + 4) return false;
        at_ += 4;
        return true;
    }

    // Expects at_ on the opening quote and leaves it just after the closing one. Characters are
    // appended to `out`, so the caller passes an empty string.
    bool string(std::string& out) {
        ++at_;
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("文字列が閉じていません");
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= s_.size()) break;
            const char e = s_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t cp = 0;
                if (!hex4(cp)) {
                    fail("\\u の後に16進数4桁がありません");
                    return false;
                }
                if (cp >= 0xD800 && cp < 0xDC00) {
                    std::uint32_t low = 0;
                    if (!word("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000) {
                        fail("サロゲートペアが正しくありません");
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                excel::appendUtf8(out, cp);
                break;
            }
            default: fail("文字列のエスケープが正しくありません"); return false;
            }
        }
        fail("文字列が閉じていません");
        return false;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<JsonNode> parseJson(std::string_view text, std::size_t& line, std::string& error) {
    Parser p(text);
    auto v = p.document();
    // `line` and `error` are written only on failure; after success they hold what the caller put
    // there.
    if (!v) {
        line = p.line;
        error = p.error;
    }
    return v;
}

std::string jsonQuoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass for control characters. As unsigned values they are 0x80 and above and are copied
        // as they are.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace soronea::engine
