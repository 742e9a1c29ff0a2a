#pragma once
#include <optional>
#include <string>
#include <utility>

#include "excel/crypto/password_source.h"
#include "excel/open_error.h"

namespace soronea::excel::crypto {

// The password the office suite encrypts with when the user gave none (a workbook that is
// only write-protected); such a file opens without a question.
inline constexpr std::string_view kDefaultPassword = "VelvetSweatshop";

// The password that opened a file and what it opened.
template <class T>
struct Unlocked {
    T value;
    std::optional<Secret> password;  // empty when the built-in password opened it
};

// Tries the built-in password (where the format has one), then every password the source
// gives, until `attempt` (Secret -> std::optional<T>, empty for a wrong password) opens
// the file. Throws OpenError: Encrypted when no password was given, WrongPassword when
// the passwords given were all wrong.
template <class Attempt>
auto unlockWith(const std::string& path, const OpenOptions& options, bool builtInDefault, const std::string& what,
                Attempt&& attempt) -> Unlocked<typename std::invoke_result_t<Attempt&, const Secret&>::value_type> {
    if (builtInDefault) {
        if (auto v = attempt(Secret(kDefaultPassword))) return {std::move(*v), std::nullopt};
    }
    bool wrongBefore = false;
    while (options.passwords) {
        std::optional<Secret> given = options.passwords->passwordFor(path, wrongBefore);
        if (!given) break;
        if (auto v = attempt(*given)) {
            options.passwords->accepted(path, *given);
            return {std::move(*v), std::move(given)};
        }
        wrongBefore = true;
    }
    throw OpenError(wrongBefore ? OpenFailure::WrongPassword : OpenFailure::Encrypted, path, what);
}

}  // namespace soronea::excel::crypto
