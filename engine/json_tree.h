#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soronea::engine {

// A JSON value with the line it starts on, so that a reader of a small file people edit by
// hand can say where a value it refuses is. Object members keep the file's order.
struct JsonMember;

struct JsonNode {
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::size_t line = 1;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonNode> items;
    std::vector<JsonMember> members;
};

struct JsonMember {
    std::string key;
    JsonNode value;
};

// The value `text` holds, or nothing with the line and what is wrong in `line` and `error`.
std::optional<JsonNode> parseJson(std::string_view text, std::size_t& line, std::string& error);

// `s` as a JSON string, quotes included.
std::string jsonQuoted(std::string_view s);

}  // namespace soronea::engine
