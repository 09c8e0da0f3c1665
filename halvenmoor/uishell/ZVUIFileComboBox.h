#pragma once
// A drop-down list of the files of a search path that match a pattern,
// shown without their extension, after a first entry that stands for "no
// file" (the scenario editor chooses data files with it).

#include <vector>

#include "corvane/ui/UIComboBox.h"

class FSPath;

// The text of the "no file" entry.
inline constexpr long kzvNoFileText = 20009;

class ZVUIFileComboBox : public UIComboBox {
public:
    // The closed box sits at the point with that width and a height of 19;
    // it keeps a reference on the path (null: no files) and fills itself.
    ZVUIFileComboBox(FSPath* searchPath, const UWideString& pattern, unsigned long id, const UIStyledText* text,
                     const GE2DPoint& at, unsigned long width, unsigned long listBoxHeight, UIForm* form);
    ~ZVUIFileComboBox() override;

    // Lists the files again; with keepSelection the selected line stays
    // selected while the list still has it, else the first entry is.
    virtual void Refresh(bool keepSelection);
    // A new path (which must not be null) and pattern; refreshed.
    virtual void SetSearchPath(FSPath* searchPath, const UWideString& pattern);
    // Selects the first entry showing that name: 0, or 3 (the first entry
    // selected) when none does.
    virtual long SelectFile(const UWideString& name);

    // The entries' texts in order (the first is the "no file" text).
    std::vector<UWideString> GetEntries() const;

private:
    FSPath* mSearchPath = nullptr;
    UWideString mPattern;
};
