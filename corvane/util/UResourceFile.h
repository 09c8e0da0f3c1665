#pragma once
// The program's texts by numeric id, from a string table (platform/strings):
// asking for the library "Language.dll" reads the table "Language.str" in the
// same folder. The table's header gives the language of its texts.

#include <cstdint>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UWideString.h"
#include "platform/strings/StringTable.h"

// The module handle of a string table.
using UResourceModule = platform::strings::StringModule*;

class UResourceFile {
public:
    // Texts longer than this many characters are cut.
    static constexpr unsigned long kMaxTextCharacters = 4499;

    // Loads the table for the library named by volume + directory + file. A
    // table that does not load is not reported: the object stays usable, its
    // language is the user's, and every GetString fails.
    explicit UResourceFile(const FSFileSpec& library);
    // Uses a module loaded elsewhere, without taking it over; the language is
    // that of its table.
    explicit UResourceFile(UResourceModule module);
    // Copies share the module: an owning copy holds a reference of its own, so
    // the table lives until the last owner is gone.
    UResourceFile(const UResourceFile& other);
    UResourceFile& operator=(const UResourceFile& other);
    virtual ~UResourceFile();

    // 0 and the text of the id; 1, the text "Bad String" and the error
    // recorded when the table has no such text or an empty one.
    long GetString(long id, UWideString& text) const;

    uint16_t GetLanguage() const { return mLanguage; }
    UResourceModule GetModule() const { return mModule; }
    bool GetOwnsModule() const { return mOwnsModule; }

private:
    UResourceModule mModule;
    uint16_t mLanguage;
    bool mOwnsModule;
};
