#pragma once
#include <cstddef>

#include "excel/limits.h"

namespace soronea::excel::xml {

// What every XML parser here holds a document to, with the reason it gives when it
// refuses one. The parsers expand nothing but the predefined entities and character
// references, and a document type declaration is the only door to entity expansion and
// external fetches: it is refused outright, never skipped.
constexpr const char* kDoctypeRefused = "DOCTYPE refused";

// Before opening an element inside `depth` open ones: the reason to refuse, or null.
// Readers that recurse over elements rely on the bound.
constexpr const char* refuseElementAt(std::size_t depth) {
    return depth >= limits::kMaxXmlDepth ? "elements nested too deep" : nullptr;
}

// Before taking one more attribute of an element that has `count`: the reason to refuse,
// or null. No spreadsheet element has more than a few dozen; thousands are an attack on
// the memory their list takes.
constexpr const char* refuseAttributeAt(std::size_t count) {
    return count >= limits::kMaxXmlAttributes ? "too many attributes" : nullptr;
}

}  // namespace soronea::excel::xml
