#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "excel/crypto/password_source.h"

namespace soronea::excel::crypto {

// Gives its passwords one after the other, the whole list again for every file.
class PasswordList : public PasswordSource {
public:
    explicit PasswordList(std::vector<Secret> passwords) : passwords_(std::move(passwords)) {}
    std::optional<Secret> passwordFor(const std::string& path, bool wrongBefore) override {
        std::size_t& next = next_[path];
        if (!wrongBefore) next = 0;  // a new attempt to open the file
        if (next >= passwords_.size()) return std::nullopt;
        return passwords_[next++];
    }

private:
    std::vector<Secret> passwords_;
    std::map<std::string, std::size_t> next_;
};

}  // namespace soronea::excel::crypto
