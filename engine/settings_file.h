#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/comparison_settings.h"

namespace soronea::engine {

// Every setting of a comparison as a small JSON object, one key a line: the criteria by
// their ids under "criteria", then the colour, the alignment, the keys and what is not
// counted as a difference.
std::string settingsJson(const ComparisonSettings& settings);

// Why a settings text is refused: the line (from 1) and what is wrong there.
struct SettingsRefusal {
    std::size_t line = 0;
    std::string what;
    // "3行目：…。"
    std::string text() const;
};

// The settings a JSON text gives: every setting it leaves out at its start value. Refused
// whole for a key no setting has, a value of the wrong type, or a value out of range.
std::optional<ComparisonSettings> settingsFromJson(std::string_view json, SettingsRefusal& refusal);

// Saves `settings` at `path` whole or not at all; the reason it could not, or empty.
std::string saveSettingsFile(const std::string& path, const ComparisonSettings& settings);

// The settings of the file at `path`, or nothing with the reason, which names the file and
// the line ("設定ファイル「a.json」の3行目：…。"); a refused file changes nothing.
std::optional<ComparisonSettings> loadSettingsFile(const std::string& path, std::string& error);

}  // namespace soronea::engine
