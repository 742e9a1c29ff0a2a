#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace soronea::excel {

// The font of one run of a rich text. An attribute left empty takes the cell's own.
struct RunFont {
    std::optional<std::string> name;
    std::optional<double> size;
    std::optional<bool> bold;
};

// All texts of a workbook in one buffer: a cell holds a 32-bit index, not a std::string,
// which keeps a million-cell sheet small.
class StringPool {
public:
    std::uint32_t add(std::string_view text);
    // A rich text: its runs' fonts are kept so that a font attribute that differs
    // between runs can be told apart from a uniform one.
    std::uint32_t addRich(std::string_view text, std::vector<RunFont> runs);

    std::string_view get(std::uint32_t index) const {
        return std::string_view(data_).substr(offsets_[index], offsets_[index + 1] - offsets_[index]);
    }
    // Null for a plain text.
    const std::vector<RunFont>* runs(std::uint32_t index) const {
        if (runs_.empty()) return nullptr;
        auto it = runs_.find(index);
        return it == runs_.end() ? nullptr : &it->second;
    }
    std::size_t size() const { return offsets_.size() - 1; }
    std::size_t bytes() const { return data_.size(); }
    void reserve(std::size_t count, std::size_t bytes) {
        offsets_.reserve(count + 1);
        data_.reserve(bytes);
    }
    // Adds every text of `from`, runs and all, after this pool's own: text k of `from` is
    // then text size() + k, size() taken before the call.
    void append(const StringPool& from);
    // Holds no text again, keeping the room the texts took for those to come.
    void clearKeepingRoom() {
        data_.clear();
        offsets_.resize(1);
        runs_.clear();
    }

private:
    std::string data_;
    std::vector<std::uint64_t> offsets_{0};
    std::unordered_map<std::uint32_t, std::vector<RunFont>> runs_;
};

}  // namespace soronea::excel
