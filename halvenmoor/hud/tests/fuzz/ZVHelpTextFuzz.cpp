// Fuzz target over the help-text parsers: any text, with a subject whose
// names come from the same bytes (a name may hold keywords, brackets and
// slashes), expands to at most the bounded length, in bounded time, and
// lays out without reading past its end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "corvane/ui/UITOLine.h"
#include "halvenmoor/hud/ZVHUDTextParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes up to the first zero make the names, the rest the text.
    std::string all(reinterpret_cast<const char*>(data), size);
    std::string names, text = all;
    const size_t zero = all.find('\0');
    if (zero != std::string::npos) {
        names = all.substr(0, zero);
        text = all.substr(zero + 1);
        const size_t inner = text.find('\0');
        if (inner != std::string::npos) text.resize(inner);
    }
    ZVHUDTextServices& s = ZVGetHUDTextServices();
    s.describeHelpSubject = [&names](const ZVHUDHelpRequest&, ZVHUDHelpSubject& out) {
        out.mLocalPlayer = !names.empty() && (names[0] & 1) != 0;
        out.mHasNode = out.mHasClass = true;
        out.mUnitName = names;
        out.mTypeName = names.size() > 2 ? names.substr(names.size() / 2) : std::string();
        out.mNodeName = names;
        out.mPrerequisiteText = names;
        out.mPrerequisitesUnmet = names.size() % 3 == 0;
        out.mPopulation = static_cast<int32_t>(names.size());
        out.costText = [&names](float) { return names; };
    };
    s.stringText = [&names](int32_t, int32_t) { return names; };

    ZVUITOPTechGETextParser tech(nullptr, nullptr, nullptr, 0, 100000, 1, 1, 0);
    UWideString out;
    tech.PreprocessString(UWideString(text.c_str()), out);
    if (out.GetLength() > 2 * kzvHelpTextMaxLength + 64) __builtin_trap();

    ZVUITOPSpellGETextParser spell(nullptr, 1, 0);
    spell.PreprocessString(UWideString(text.c_str()), out);

    // Every layout code of the parser's own at the slashes of the expanded
    // text (the toolkit's codes need a manager's fonts).
    tech.PreprocessString(UWideString(text.c_str()), out);
    const std::string expanded(static_cast<const char*>(out));
    for (size_t at = expanded.find('/'); at != std::string::npos; at = expanded.find('/', at + 1)) {
        const char* cursor = expanded.c_str() + at;
        bool own = false;
        for (const char* word : {"mana", "hotkey", "engage", "action"})
            own = own || expanded.compare(at + 1, std::char_traits<char>::length(word), word) == 0;
        if (!own) continue;
        UIStyledText target;
        tech.ProcessGETextString(nullptr, nullptr, cursor, target, 0xFF);
        if (cursor < expanded.c_str() + at || cursor > expanded.c_str() + expanded.size()) __builtin_trap();
    }
    ZVResetHUDTextServices();
    return 0;
}
