/*
 * Handles the options that say which differences not to count, plus --settings, for the
 * command-line parser. takeNoiseArgument tests one argument against each option, fetches and
 * checks its value, and stores it in the settings. Its result tells the caller to go on, to try
 * elsewhere or to give up.
 */
#include "tools/diff/noise_arguments.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "engine/left_out_cells.h"
#include "engine/settings_file.h"

namespace soronea::tools {
namespace {

bool named(std::string_view arg, std::string_view name) {
    return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// Call only after named() has matched: an argument longer than the name then has "=" right behind
// it. "--tolerance=0.5" has a name of 11 characters, so the value starts at 12.
std::optional<std::string> valueOf(int& i, int argc, char** argv, std::string_view name, std::string& error) {
    const std::string_view arg = argv[i];
    if (arg.size() > name.size()) return std::string(arg.substr(name.size() + 1));
    if (i + 1 >= argc) {
        error = std::string(name) + " には値が必要です。";
        return std::nullopt;
    }
    return std::string(argv[++i]);
}

std::optional<double> numberIn(const std::string& text, double least, double most) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads "inf" and "nan", which isfinite refuses. Both limits are themselves
    // allowed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < least || v > most)
        return std::nullopt;
    return v;
}

}  // namespace

Taken takeNoiseArgument(int& i, int argc, char** argv, engine::ComparisonSettings& settings, std::string& error) {
    const std::string_view arg = argv[i];
    engine::NoiseOptions& noise = settings.noise;
    if (arg == "--ignore-case") {
        noise.ignoreCase = true;
    } else if (arg == "--ignore-width") {
        noise.ignoreWidth = true;
    } else if (arg == "--ignore-kana") {
        noise.ignoreKana = true;
    } else if (arg == "--ignore-hidden") {
        noise.ignoreHidden = true;
    } else if (arg == "--ignore-space" || arg == "--ignore-space=ends") {
        // Without a value the option means the ends only.
        noise.ignoreSpace = engine::SpaceRule::Ends;
    } else if (arg == "--ignore-space=all") {
        noise.ignoreSpace = engine::SpaceRule::All;
    } else if (named(arg, "--ignore-space")) {
        // "--ignore-space=" is 15 characters long, so the message quotes just the value.
        error = "--ignore-space の値は ends か all です：" + std::string(arg.substr(15)) + "。";
        return Taken::Failed;
    } else if (named(arg, "--tolerance") || named(arg, "--relative-tolerance")) {
        const bool relative = named(arg, "--relative-tolerance");
        const std::string_view name = relative ? "--relative-tolerance" : "--tolerance";
        const auto text = valueOf(i, argc, argv, name, error);
        if (!text) return Taken::Failed;
        const auto v = numberIn(*text, 0, relative ? 1 : 1e300);
        if (!v) {
            error = std::string(name) + (relative ? " には 0 から 1 の数を指定します：" : " には 0 以上の数を指定します：") +
                    *text + "。";
            return Taken::Failed;
        }
        (relative ? noise.relativeTolerance : noise.tolerance) = *v;
    } else if (named(arg, "--ignore")) {
        const auto text = valueOf(i, argc, argv, "--ignore", error);
        if (!text) return Taken::Failed;
        // Parsed here only to check it, so that a mistake is reported at once; the settings keep
        // the text itself.
        if (!engine::parseLeftOut(*text, error)) return Taken::Failed;
        // Given more than once, the lists add up.
        noise.ignoredCells = noise.ignoredCells.empty() ? *text : noise.ignoredCells + "," + *text;
    } else if (named(arg, "--settings")) {
        const auto path = valueOf(i, argc, argv, "--settings", error);
        if (!path) return Taken::Failed;
        const auto loaded = engine::loadSettingsFile(*path, error);
        if (!loaded) return Taken::Failed;
        // Replaces all settings, including colour, key and criteria given earlier on the line;
        // options after it change the loaded ones.
        settings = *loaded;
    } else {
        // Neither `i` nor `error` has been touched here, so the caller can still report the
        // argument itself.
        return Taken::No;
    }
    return Taken::Yes;
}

}  // namespace soronea::tools
