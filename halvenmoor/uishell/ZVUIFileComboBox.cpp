/*
 * Fills a combo box with the file names a search path finds for a pattern. Construction, a new
 * path and an outside request all go through Refresh, which empties the list and builds it again
 * behind a fixed first entry. Because that entry is there after every refresh, index 0 can serve
 * as the fallback selection throughout.
 */
#include "halvenmoor/uishell/ZVUIFileComboBox.h"

#include <set>
#include <string>

#include "corvane/file/FSPath.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/util/UResourceFile.h"

namespace {

// The base takes its first lines by reference; the box fills itself after.
std::vector<UWideString>& NoStrings()
{
    // Static, so the reference outlives the call, and emptied each time in case an earlier user
    // added lines.
    static thread_local std::vector<UWideString> none;
    none.clear();
    return none;
}

GERectangle ClosedRectangle(const GE2DPoint& at, unsigned long width)
{
    // The right edge is inclusive: a width of 100 at x 10 ends at 109.
    return GERectangle(at.GetX(), at.GetY(), at.GetX() + static_cast<float>(width) - 1.0f, at.GetY() + 19.0f);
}

} // namespace

ZVUIFileComboBox::ZVUIFileComboBox(FSPath* searchPath, const UWideString& pattern, unsigned long id,
                                   const UIStyledText* text, const GE2DPoint& at, unsigned long width,
                                   unsigned long listBoxHeight, UIForm* form)
    : UIComboBox(id, 1, NoStrings(), text, ClosedRectangle(at, width),
                 listBoxHeight, form, 0, 0, 0, 0, 0),
      mSearchPath(searchPath), mPattern(pattern)
{
    if (mSearchPath != nullptr) mSearchPath->Reference();
    // During construction this runs the class's own Refresh, even if a derived class overrides it.
    Refresh(false);
}

ZVUIFileComboBox::~ZVUIFileComboBox()
{
    if (mSearchPath != nullptr) mSearchPath->Dereference();
}

void ZVUIFileComboBox::Refresh(bool keepSelection)
{
    unsigned long kept = 0;
    // Must be read before the entries are deleted. The selection is kept by position, not by name.
    const bool keep = keepSelection && GetCurrentSelection(kept) == 0;
    DeleteAllEntries();
    UWideString none;
    UResourceFile* strings = GetForm() != nullptr && GetForm()->GetManager() != nullptr
                                 ? GetForm()->GetManager()->GetStringTable()
                                 : nullptr;
    if (strings == nullptr || strings->GetString(kzvNoFileText, none) != 0) none = UWideString("(none)");
    AppendLine(none);
    unsigned long count = 1;
    if (mSearchPath != nullptr) {
        std::set<UWideString> names;
        mSearchPath->ListFiles(mPattern, names);
        for (const UWideString& name : names) {
            const std::string text(static_cast<const char*>(name));
            // The patterns name a dot and a three-letter extension.
            if (text.size() <= 4) continue;
            // "map.dat" is listed as "map". Skipped names are not counted, so the count matches
            // the lines.
            AppendLine(UWideString(text.substr(0, text.size() - 4).c_str()));
            ++count;
        }
    }
    // With 3 lines, a kept index of 2 stays and 3 falls back to 0.
    SetCurrentSelection(keep && kept < count ? kept : 0);
}

void ZVUIFileComboBox::SetSearchPath(FSPath* searchPath, const UWideString& pattern)
{
    if (searchPath == nullptr) return;
    // The new path is referenced before the old one is released, so passing the current path again
    // cannot destroy it.
    searchPath->Reference();
    if (mSearchPath != nullptr) mSearchPath->Dereference();
    mSearchPath = searchPath;
    mPattern = pattern;
    Refresh(false);
}

long ZVUIFileComboBox::SelectFile(const UWideString& name)
{
    // Compares the shown texts, so the name must come without its extension.
    const std::vector<UWideString> entries = GetEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == name) {
            SetCurrentSelection(static_cast<unsigned long>(i));
            return 0;
        }
    SetCurrentSelection(0);
    return 3;
}

std::vector<UWideString> ZVUIFileComboBox::GetEntries() const
{
    std::vector<UWideString> entries;
    const UILBString* list = GetListBox();
    if (list == nullptr) return entries;
    for (unsigned long i = 0; i < list->GetLineCount(); ++i) {
        UWideString text;
        list->GetData(text, i);
        entries.push_back(text);
    }
    return entries;
}
