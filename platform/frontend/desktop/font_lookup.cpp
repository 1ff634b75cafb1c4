// Font files found with fontconfig.
#include "platform/frontend/desktop/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

namespace platform {
namespace {

// Asks fontconfig for a scalable fixed-pitch face and returns the path of the file that matches
// best. FindMonospaceFont builds the request and MatchFile resolves it, an empty string standing
// for failure until FindMonospaceFont puts the reason in *error. Both patterns sit in owning
// pointers, so each early return releases them.
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The file of the best match for `pattern`, empty when there is none.
std::string MatchFile(FcPattern* pattern) {
    if (!FcInit()) {
        return "";
    }
    // Both substitutions write into the caller's pattern and must come before the match, which
    // expects the configured rules and defaults filled in.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern, &result));
    if (!match || result != FcResultMatch) {
        return "";
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
        return "";
    }
    // The path belongs to `match`, so it is copied into the result before `match` is destroyed.
    return reinterpret_cast<const char*>(file);
}

}  // namespace

std::string FindMonospaceFont(std::string* error) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) {
        *error = "fontconfig cannot make a pattern";
        return "";
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    std::string file = MatchFile(pattern.get());
    if (file.empty()) {
        *error = "fontconfig finds no monospace font (Debian: fonts-dejavu-core)";
    }
    return file;
}

}  // namespace platform
