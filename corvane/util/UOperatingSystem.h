#pragma once
// Questions about the operating system the game runs on.

class UResourceFile;

// The code of the system's family and version: 1 Windows 95; 2 Windows 98 or
// Me; 3 Windows 2000, XP or later; 4 older NT and anything else. This system
// reports itself as an NT-family system of version 5.1 (code 3).
unsigned long UGetOSType();
// The code for a packed version number: major version in the low byte, minor
// version in the next, the top bit set for the Windows 95 family.
unsigned long UGetOSTypeFromVersion(unsigned long packedVersion);
// The packed version number this system reports.
unsigned long UGetOSVersion();

// The user's default language identifier (primary language in the low 10
// bits, sub-language above), from the locale of the environment (LC_ALL,
// LC_MESSAGES, LANG); 0x0409 (English, United States) when none is set.
unsigned short UGetOSLanguage();
// The identifier for a locale name such as "de_DE.UTF-8" or "fr".
unsigned short ULanguageFromLocaleName(const char* locale);

// Index 0 English, 1 Korean, 2 Italian, 3 Spanish, 4 German, 5 French,
// 6 Japanese, 7 Chinese. True when the user's language, or else the string
// file's language, has that primary language; false above 7.
bool UGetOSIsUsingLanguage(UResourceFile* strings, unsigned long index);
