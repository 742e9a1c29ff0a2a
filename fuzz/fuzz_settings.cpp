// Fuzzes what a user types or a settings file holds: the settings file's JSON, the list of
// cells left out and the text folding. None may crash, hang or grow without bound; a
// settings text that is read must save and read back as the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/left_out_cells.h"
#include "engine/settings_file.h"
#include "engine/text_folding.h"

using namespace soronea::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SettingsRefusal refusal;
    if (const auto s = settingsFromJson(text, refusal)) {
        const auto back = settingsFromJson(settingsJson(*s), refusal);
        if (!back || !(*back == *s)) std::abort();
    }
    std::string error;
    (void)parseLeftOut(text, error);
    NoiseOptions every;
    every.ignoreCase = every.ignoreWidth = every.ignoreKana = true;
    every.ignoreSpace = SpaceRule::All;
    (void)foldText(text, every);
    (void)foldWidth(text);
    return 0;
}
