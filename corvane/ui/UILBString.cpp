/*
 * Turns strings into single laid-out lines for a list box and reads their texts back out of those
 * lines. A string goes through the box's parser, and only the first line that comes out is stored
 * in the base list, which handles selection, scrolling and the highlight. Drawing works from the
 * line copies the base takes in CopyData, not from the live lines. The file list fills itself by
 * the same route from the folders of its search paths. The data-string list stores its strings
 * unparsed beside their data and leaves the text drawing to a text object of its own.
 */
#include "corvane/ui/UILBString.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"

namespace {

// A box without a form works with a null manager, which is then what the parsers are given.
UIManager* ManagerOf(UIForm* form) { return form != nullptr ? form->GetManager() : nullptr; }

// ToLower changes a string in place, so the work is done on a copy and the caller's text keeps its
// case.
UWideString Lowered(const UWideString& s)
{
    UWideString copy = s;
    copy.ToLower();
    return copy;
}

} // namespace

// ====================================================================== sorting

int UWSNoCaseAlphaSort::Compare(const UWideString& a, const UWideString& b)
{
    // strcasecmp needs real strings, so a null text is read as empty and ties with an empty one.
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    return strcasecmp(x != nullptr ? x : "", y != nullptr ? y : "");
}

bool UWSNoCaseAlphaSort::operator()(const UITOLine& a, const UITOLine& b) const
{
    // Texts that differ only in case are equal here, being less in neither direction. In a sorted
    // insertion a new "b" therefore lands in front of an existing "B".
    return Compare(a.GetText(), b.GetText()) < 0;
}

// Looks for the next text from the line after the selection, then wraps to the top, so pressing
// the same key repeatedly walks through the matches. With 5 texts and selection 3 it tests 4, then
// 0 onwards. The selected line is reached last, so a sole match finds itself again. When nothing
// matches, found is left untouched.
bool UIListBoxTypeAhead(const std::vector<UWideString>& texts, bool, unsigned long selection, const char* key,
                        unsigned long& found)
{
    if (key == nullptr || key[0] == '\0') return false;
    // tolower and toupper are undefined for negative values, hence the cast of a char that may be
    // signed.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    const long n = static_cast<long>(texts.size());
    // After the last line the search starts at 0. An empty list also gets 0, and neither loop then
    // runs.
    long start = static_cast<long>(selection) + 1;
    if (start >= n) start = 0;
    auto matches = [&](long i) {
        const char* t = static_cast<const char*>(texts[static_cast<size_t>(i)]);
        return t != nullptr && t[0] != '\0' && (t[0] == lower || t[0] == upper);
    };
    for (long i = start; i < n; ++i)
        if (matches(i)) {
            found = static_cast<unsigned long>(i);
            return true;
        }
    // A start of 0 means the first loop has already covered the whole list.
    if (start > 0)
        for (long i = 0; i < n; ++i)
            if (matches(i)) {
                found = static_cast<unsigned long>(i);
                return true;
            }
    return false;
}

// ====================================================================== UILBString

namespace {
// The base constructor takes its lines by non-const reference and so needs a named vector; it only
// copies this one, which stays empty.
std::vector<UITOLine> kNoLines;
}

// The base starts empty because the strings must be parsed first, and the parser is a member that
// does not exist until the base is built. A null text gives a default style and a line height of
// 0, which the base raises to 1. The style is copied, so later changes to the caller's object do
// not reach the list.
UILBString::UILBString(unsigned long id, std::vector<UWideString>& strings, const UIStyledText* text, bool autoSelect,
                       const GERectangle& rect, UIForm* form, unsigned long index, unsigned long widthBorder,
                       unsigned long heightBorder, unsigned long parserKind)
    : UIListBox<UITOLine>(id, kNoLines, text != nullptr ? static_cast<unsigned long>(text->GetFontHeight()) : 0,
                          autoSelect, rect, form, index, widthBorder, heightBorder),
      mParser(MakeParser(parserKind)),
      mGEText(std::make_unique<UIStyledText>(text != nullptr ? *text : UIStyledText()))
{
    for (const UWideString& s : strings) {
        UITOLine line;
        if (Parse(s, line)) UIListBox<UITOLine>::AppendLine(line);
    }
}

// Defined here, where UITOParser is complete; the header only declares it, and the unique_ptr
// needs the full type to delete it.
UILBString::~UILBString() = default;

// Hands over a new parser that the caller owns, so each result must go straight into a unique_ptr.
// The kind chooses the text parser; the line parser is the single-line one whatever the kind.
UITOParser* UILBString::MakeParser(unsigned long kind) const
{
    return new UITOParser(UITextObject::CreateTextParser(kind, ManagerOf(mForm)), new UITOPSingleLineParser());
}

// Shared by the constructor and the string methods that add or replace a line, except the
// appending one with its own parser kind. A null parser means the box's own. On false, out is left
// as it was.
bool UILBString::Parse(const UWideString& text, UITOLine& out, UITOParser* parser) const
{
    // An empty string makes no line of the list.
    if (text.GetLength() == 0) return false;
    UITOLineArray lines;
    UITOParser* p = parser != nullptr ? parser : mParser.get();
    const UIStyledText* style = mGEText ? mGEText.get() : nullptr;
    UIStyledText fallback;
    // The line is laid out for the text rectangle as it stands at this call. ParseText takes a
    // non-const style, hence the cast.
    p->ParseText(const_cast<UIStyledText*>(style != nullptr ? style : &fallback), ManagerOf(mForm), mTextRectangle,
                 text, lines);
    if (lines.empty()) return false;
    // Further lines of the parse are dropped, as an entry of the list is exactly one line high.
    out = lines.front();
    return true;
}

void UILBString::AppendLine(const UWideString& text)
{
    UITOLine line;
    if (Parse(text, line)) UIListBox<UITOLine>::AppendLine(line);
}

// With newLine false the last line is taken out of the list and put into the array the parser
// works on; the array's first line afterwards goes back to the end. The parser for the given kind
// lives for this call only.
void UILBString::AppendLine(const UWideString& text, unsigned long parserKind, bool newLine)
{
    UITOLineArray lines;
    if (!newLine && !mDataArray.empty()) {
        // The line has to be copied before DeleteLine erases it.
        lines.push_back(mDataArray.back());
        DeleteLine(static_cast<unsigned long>(mDataArray.size() - 1));
    }
    std::unique_ptr<UITOParser> parser(MakeParser(parserKind));
    parser->ParseText(mGEText.get(), ManagerOf(mForm), mTextRectangle, text, lines);
    if (!lines.empty()) UIListBox<UITOLine>::AppendLine(lines.front());
}

// The lines are gathered first so that the base appends them in one go and checks the scroll bar
// once. Strings without a line are skipped, which shifts the indexes: from "a", "", "b" the "b"
// becomes the second new line, not the third.
void UILBString::AppendStringArray(const std::vector<UWideString>& strings)
{
    std::vector<UITOLine> lines;
    for (const UWideString& s : strings) {
        UITOLine line;
        if (Parse(s, line)) lines.push_back(line);
    }
    UIListBox<UITOLine>::AppendStringArray(lines);
}

void UILBString::InsertLine(const UWideString& text, unsigned long index)
{
    UITOLine line;
    if (Parse(text, line)) UIListBox<UITOLine>::InsertLine(line, index);
}

// The place is found by binary search from start onwards, so the lines from there on must already
// be in the sorter's order. Lines before start are not looked at.
void UILBString::InsertLine(const UWideString& text, unsigned long start, UWSNoCaseAlphaSort& sorter)
{
    UITOLine line;
    if (Parse(text, line)) UIListBox<UITOLine>::InsertLine(line, start, sorter);
}

// A text that yields no line leaves the old line in place instead of blanking it.
void UILBString::ReplaceLine(const UWideString& text, unsigned long index)
{
    UITOLine line;
    if (Parse(text, line)) UIListBox<UITOLine>::ReplaceLine(line, index);
}

void UILBString::ReplaceLine(const UWideString& text, unsigned long index, unsigned long parserKind)
{
    std::unique_ptr<UITOParser> parser(MakeParser(parserKind));
    UITOLine line;
    if (Parse(text, line, parser.get())) UIListBox<UITOLine>::ReplaceLine(line, index);
}

// An index past the end gives an empty string, not an error.
void UILBString::GetData(UWideString& out, unsigned long index) const
{
    out = index < mDataArray.size() ? mDataArray[index].GetText() : UWideString();
}

void UILBString::GetDataArray(std::vector<UWideString>& out) const
{
    out.resize(mDataArray.size());
    for (size_t i = 0; i < mDataArray.size(); ++i) out[i] = mDataArray[i].GetText();
}

// Compares whole texts, not beginnings, and stops at the first match. Without case sensitivity
// both sides are lowered before comparing. The index is written only on success.
bool UILBString::FindString(const UWideString& text, unsigned long& index, bool caseSensitive) const
{
    const UWideString key = caseSensitive ? text : Lowered(text);
    for (size_t i = 0; i < mDataArray.size(); ++i) {
        const UWideString line = caseSensitive ? mDataArray[i].GetText() : Lowered(mDataArray[i].GetText());
        if (line == key) {
            index = static_cast<unsigned long>(i);
            return true;
        }
    }
    return false;
}

// The slider is set to the found line first, and ChangeSelectionIndex then corrects the position
// if the line is still out of view.
long UILBString::UpdateTranslatedKey(const char* key, short)
{
    std::vector<UWideString> texts;
    GetDataArray(texts);
    unsigned long found = 0;
    if (!UIListBoxTypeAhead(texts, mHasSelection, mCurrentSelection, key, found)) return 3;
    if (mScrollBar) mScrollBar->GetSlider()->SetCurrentRangeValue(static_cast<long>(found));
    ChangeSelectionIndex(found, true, true);
    // Needed even if the selection stayed the same, because the slider may have moved and
    // ChangeSelectionIndex marks the control dirty only on a change.
    SetDirty(true);
    return 0;
}

long UILBString::DrawPolygons()
{
    // Drawn first, so that the selection highlight lies beneath whatever polygons the lines have.
    UIListBox<UITOLine>::DrawPolygons();
    return UITextObject::DrawPolygonLineArray(mCopyLineArray, this, mCopyTextRectangle, 0, 0);
}

long UILBString::DrawTextA()
{
    DrawScrollBarText();
    // Calls UIControl directly, as the list box's own version would draw the scroll bar's text a
    // second time.
    UIControl::DrawTextA();
    return UITextObject::DrawTextLineArray(mCopyLineArray, this, mCopyTextRectangle, 0, 0);
}

// ====================================================================== UIFileListBox

namespace {
std::vector<UWideString> kNoStrings;
}

// Starts empty with the default parser; files appear only once paths and extensions are set and
// CreateEntries is called.
UIFileListBox::UIFileListBox(unsigned long id, const UIStyledText* text, bool autoSelect, const GERectangle& rect,
                             UIForm* form, unsigned long index, unsigned long widthBorder, unsigned long heightBorder)
    : UILBString(id, kNoStrings, text, autoSelect, rect, form, index, widthBorder, heightBorder, 0)
{
}

UIFileListBox::~UIFileListBox() { SetSearchPaths(nullptr); }

// The new paths are referenced before the old ones are let go, so setting the same object again
// does not drop its last reference in between. Null just gives up the current paths, as the
// destructor does.
void UIFileListBox::SetSearchPaths(FSPath* paths)
{
    if (paths != nullptr) paths->Reference();
    if (mSearchPaths != nullptr) mSearchPaths->Dereference();
    mSearchPaths = paths;
}

// Rebuilds the list from scratch; without search paths it ends up empty. Files of the same base
// name in two folders, or with two valid extensions, each get an entry.
void UIFileListBox::CreateEntries(unsigned long sortMode)
{
    DeleteAllEntries();
    if (mSearchPaths == nullptr) return;
    UWSNoCaseAlphaSort sorter;
    for (uint32_t d = 0; d < mSearchPaths->GetDirectoryCount(); ++d) {
        FSFileSpec folder;
        // A folder that cannot be fetched is passed over and the rest are still listed.
        if (mSearchPaths->GetDirectory(d, folder) != 0) continue;
        FSFileSpec found;
        for (long r = folder.GetFirstFile(found); r == 0; r = folder.GetNextFile(found)) {
            if (found.IsDirectory()) continue;
            const UWideString& name = found.GetFile();
            const char* text = static_cast<const char*>(name);
            // The extension runs from the last dot, so "a.tar.gz" is tested as ".gz". Names
            // without a dot are never listed.
            const char* dot = text != nullptr ? std::strrchr(text, '.') : nullptr;
            if (dot == nullptr) continue;
            for (const UWideString& extension : mValidExtensions) {
                const char* e = static_cast<const char*>(extension);
                // The comparison is exact: ".TXT" does not match ".txt".
                if (e == nullptr || std::strcmp(dot, e) != 0) continue;
                // For "readme.txt" the dot is at 6, leaving "readme" as the entry.
                const UWideString entry = name.GetSubstring(0, static_cast<unsigned long>(dot - text));
                // Sorting from position 0 each time merges the files of all folders into one
                // order.
                if (sortMode == 0)
                    AppendLine(entry);
                else
                    InsertLine(entry, 0, sorter);
                // One match is enough; an extension registered twice must not list the file twice.
                break;
            }
        }
        folder.CloseSearchHandle();
    }
}

// Entries have lost their extensions, so the name is rebuilt with each valid extension in turn and
// looked up in the search paths. The first file that is deleted ends the search and takes its line
// with it; a failed deletion moves on to the next extension.
long UIFileListBox::DeleteSelectedFile()
{
    unsigned long selection = 0;
    long r = GetCurrentSelection(selection);
    if (r != 0) return r;
    UWideString base;
    GetData(base, selection);
    if (mSearchPaths == nullptr) return 3;
    for (const UWideString& extension : mValidExtensions) {
        UWideString name = base;
        name += extension;
        FSFileSpec* file = nullptr;
        r = mSearchPaths->FindFile(name, file);
        if (r != 0 || file == nullptr) continue;
        r = file->Delete();
        // FindFile hands over the file spec, which is freed here whether or not the deletion
        // worked.
        delete file;
        if (r == 0) {
            DeleteLine(selection);
            return 0;
        }
    }
    return r;
}

// ====================================================================== UILBDataString

template <class D>
UILBDataString<D>::UILBDataString(unsigned long id, std::vector<UIDataString<D>>& lines, const UIStyledText* text,
                                  bool autoSelect, const GERectangle& rect, UIForm* form, unsigned long index,
                                  unsigned long widthBorder, unsigned long heightBorder)
    : UIListBox<UIDataString<D>>(id, lines,
                                 (text != nullptr ? static_cast<unsigned long>(text->GetFontHeight()) : 0) + 1,
                                 autoSelect, rect, form, index, widthBorder, heightBorder)
{
    // The text object gets the text rectangle the base has just computed, already narrowed if the
    // lines brought up a scroll bar.
    UIManager* manager = ManagerOf(form);
    mTextObject = std::make_unique<UITextObject>(
        this->mTextRectangle, text, manager,
        new UITOParser(new UITOPBasicGETextParser(manager), new UITOPSingleLineParser()), 1);
}

template <class D>
UILBDataString<D>::~UILBDataString()
{
    mTextObject.reset();
}

template <class D>
long UILBDataString<D>::CopyData()
{
    // The base copies the lines and highlight first; its result is dropped in favour of the text
    // object's.
    UIListBox<UIDataString<D>>::CopyData();
    return mTextObject->CopyData();
}

template <class D>
long UILBDataString<D>::DrawTextA()
{
    this->DrawScrollBarText();
    UIControl::DrawTextA();
    return mTextObject->DrawTextA(this);
}

template <class D>
void UILBDataString<D>::SetLocation(const GE2DPoint& p)
{
    // The base recomputes the text rectangle, so the text object can take it over only afterwards.
    UIListBox<UIDataString<D>>::SetLocation(p);
    if (mTextObject) mTextObject->SetTextRectangle(this->mTextRectangle);
}

template <class D>
long UILBDataString<D>::UpdateTranslatedKey(const char* key, short)
{
    // The strings are collected for the shared search; the data beside them play no part in it.
    std::vector<UWideString> texts;
    for (const UIDataString<D>& line : this->mDataArray) texts.push_back(line.mString);
    unsigned long found = 0;
    if (!UIListBoxTypeAhead(texts, this->mHasSelection, this->mCurrentSelection, key, found)) return 3;
    if (this->mScrollBar) this->mScrollBar->GetSlider()->SetCurrentRangeValue(static_cast<long>(found));
    this->ChangeSelectionIndex(found, true, true);
    this->SetDirty(true);
    return 0;
}

// The member definitions are visible in this file alone, so a list with another datum type needs
// its own instantiation here.
template class UILBDataString<unsigned long>;
