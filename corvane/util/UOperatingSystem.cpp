/*
 * Maps version numbers and locale names to numeric codes. The reported version is fixed, so the
 * system type follows from it alone, while the user's language is read from the environment again
 * at each call. Language tests compare only the low 10 bits of an identifier, so regional variants
 * count as the same language.
 */
#include "corvane/util/UOperatingSystem.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "corvane/util/UResourceFile.h"

namespace {

// Indexed by the argument of UGetOSIsUsingLanguage, so the order is part of that function's
// contract.
constexpr unsigned short kPrimaryLanguages[8] = {0x09, 0x12, 0x10, 0x0A, 0x07, 0x0C, 0x11, 0x04};

struct Language {
    const char* code;      // ISO 639-1
    const char* territory; // ISO 3166-1, or null for the language's default
    unsigned short identifier;
};

// The first entry of a language is its default.
constexpr Language kLanguages[] = {
    {"en", "US", 0x0409}, {"en", "GB", 0x0809}, {"en", "AU", 0x0C09}, {"en", "CA", 0x1009},
    {"en", "NZ", 0x1409}, {"en", "IE", 0x1809}, {"de", "DE", 0x0407}, {"de", "CH", 0x0807},
    {"de", "AT", 0x0C07}, {"de", "LU", 0x1007}, {"fr", "FR", 0x040C}, {"fr", "BE", 0x080C},
    {"fr", "CA", 0x0C0C}, {"fr", "CH", 0x100C}, {"fr", "LU", 0x140C}, {"es", "ES", 0x0C0A},
    {"es", "MX", 0x080A}, {"es", "AR", 0x2C0A}, {"it", "IT", 0x0410}, {"it", "CH", 0x0810},
    {"ja", "JP", 0x0411}, {"ko", "KR", 0x0412}, {"zh", "TW", 0x0404}, {"zh", "CN", 0x0804},
    {"zh", "HK", 0x0C04}, {"zh", "SG", 0x1004}, {"pt", "BR", 0x0416}, {"pt", "PT", 0x0816},
    {"nl", "NL", 0x0413}, {"nl", "BE", 0x0813}, {"sv", "SE", 0x041D}, {"da", "DK", 0x0406},
    {"nb", "NO", 0x0414}, {"no", "NO", 0x0414}, {"fi", "FI", 0x040B}, {"pl", "PL", 0x0415},
    {"cs", "CZ", 0x0405}, {"hu", "HU", 0x040E}, {"ru", "RU", 0x0419}, {"el", "GR", 0x0408},
    {"tr", "TR", 0x041F},
};

} // namespace

unsigned long UGetOSTypeFromVersion(unsigned long packedVersion)
{
    const unsigned long major = packedVersion & 0xFF;
    const unsigned long minor = (packedVersion >> 8) & 0xFF;
    // 0x0105 has major 5 and no top bit, giving 3; 0x80000A04 has major 4 and minor 10, giving 2.
    if ((packedVersion & 0x80000000ul) == 0) return major < 5 ? 4 : 3;
    if (major < 4) return 4;
    if (major > 4) return 2;
    return minor >= 10 ? 2 : 1;
}

unsigned long UGetOSVersion() { return 0x0105; } // NT family, 5.1

unsigned long UGetOSType() { return UGetOSTypeFromVersion(UGetOSVersion()); }

unsigned short ULanguageFromLocaleName(const char* locale)
{
    if (locale == nullptr) return 0x0409;
    char code[4] = {};
    char territory[4] = {};
    size_t i = 0;
    // Each buffer has four zeroed bytes and takes at most three letters, so both strings stay
    // terminated.
    while (i < 3 && std::isalpha(static_cast<unsigned char>(locale[i]))) {
        code[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[i])));
        ++i;
    }
    if (locale[i] == '_' || locale[i] == '-') {
        const char* t = locale + i + 1;
        for (size_t j = 0; j < 3 && std::isalpha(static_cast<unsigned char>(t[j])); ++j) {
            territory[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[j])));
        }
    }
    const Language* first = nullptr;
    for (const Language& language : kLanguages) {
        if (std::strcmp(language.code, code) != 0) continue;
        if (first == nullptr) first = &language;
        // An exact pair wins, otherwise the language's first row: "de_AT" gives 0x0C07, "de" gives
        // 0x0407. A code without a row, such as "C", gives 0x0409.
        if (std::strcmp(language.territory, territory) == 0) return language.identifier;
    }
    return first != nullptr ? first->identifier : 0x0409;
}

unsigned short UGetOSLanguage()
{
    // The first non-empty variable decides, even if its value is not recognised: LC_ALL=C gives
    // 0x0409 whatever LANG holds.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return ULanguageFromLocaleName(value);
    }
    return 0x0409;
}

bool UGetOSIsUsingLanguage(UResourceFile* strings, unsigned long index)
{
    if (index > 7) return false;
    const unsigned short wanted = kPrimaryLanguages[index];
    // 0x0C07 & 0x3FF is 0x07, so Austrian German matches index 4.
    if ((UGetOSLanguage() & 0x3FF) == wanted) return true;
    if (strings != nullptr) return (strings->GetLanguage() & 0x3FF) == wanted;
    return false;
}
