#pragma once
// List boxes of text lines: each string becomes one laid-out line through
// the box's parser, drawn with the text object's line drawing. The file list
// box lists the files of its search paths that end in one of its valid
// extensions, and deletes the selected one. The data-string list box keeps a
// 32-bit datum beside each string.
#include <memory>
#include <vector>

#include "corvane/ui/UIListBox.h"
#include "corvane/ui/UITOLine.h"
#include "corvane/util/UWideString.h"

class FSPath;
class UITOParser;
class UITextObject;

// Orders lines by their display texts without regard to case.
struct UWSNoCaseAlphaSort {
    bool operator()(const UITOLine& a, const UITOLine& b) const;
    static int Compare(const UWideString& a, const UWideString& b);
};

class UILBString : public UIListBox<UITOLine> {
public:
    // The line height is the style's font height; parser kinds: 1 basic,
    // 2 advanced, any other the default.
    UILBString(unsigned long id, std::vector<UWideString>& strings, const UIStyledText* text, bool autoSelect,
               const GERectangle& rect, UIForm* form, unsigned long index, unsigned long widthBorder,
               unsigned long heightBorder, unsigned long parserKind);
    ~UILBString() override;

    long DrawPolygons() override;
    long DrawTextA() override;
    // Type-ahead: the next line starting with the key's first character (0),
    // or 3 when none does.
    long UpdateTranslatedKey(const char* key, short repeat) override;

    using UIListBox<UITOLine>::AppendLine;
    using UIListBox<UITOLine>::AppendStringArray;
    using UIListBox<UITOLine>::InsertLine;
    using UIListBox<UITOLine>::ReplaceLine;
    using UIListBox<UITOLine>::GetData;
    using UIListBox<UITOLine>::GetDataArray;
    // A string that parses into no line adds none.
    virtual void AppendLine(const UWideString& text);
    virtual void AppendLine(const UWideString& text, unsigned long parserKind, bool newLine);
    virtual void AppendStringArray(const std::vector<UWideString>& strings);
    void InsertLine(const UWideString& text, unsigned long index);
    void InsertLine(const UWideString& text, unsigned long start, UWSNoCaseAlphaSort& sorter);
    void ReplaceLine(const UWideString& text, unsigned long index);
    void ReplaceLine(const UWideString& text, unsigned long index, unsigned long parserKind);
    void GetData(UWideString& out, unsigned long index) const;
    void GetDataArray(std::vector<UWideString>& out) const;
    bool FindString(const UWideString& text, unsigned long& index, bool caseSensitive) const;
    const UIStyledText* GetGEText() const { return mGEText.get(); }

private:
    // The first line of the text's parse, or false when it yields none.
    bool Parse(const UWideString& text, UITOLine& out, UITOParser* parser = nullptr) const;
    UITOParser* MakeParser(unsigned long kind) const;

    std::unique_ptr<UITOParser> mParser;
    std::unique_ptr<UIStyledText> mGEText;
};

class UIFileListBox : public UILBString {
public:
    UIFileListBox(unsigned long id, const UIStyledText* text, bool autoSelect, const GERectangle& rect, UIForm* form,
                  unsigned long index, unsigned long widthBorder, unsigned long heightBorder);
    ~UIFileListBox() override;

    // With its leading ".".
    void AddValidExtension(const UWideString& extension) { mValidExtensions.push_back(extension); }
    void SetSearchPaths(FSPath* paths);
    FSPath* GetFilePath() const { return mSearchPaths; }
    // Sort mode 0 lists in the folders' order, any other alphabetically
    // without regard to case.
    void CreateEntries(unsigned long sortMode);
    // 13 without a selection; else 0, or the last failure.
    long DeleteSelectedFile();

private:
    std::vector<UWideString> mValidExtensions;
    FSPath* mSearchPaths = nullptr;
};

template <class D>
struct UIDataString {
    D mData{};
    UWideString mString;
};

template <class D>
class UILBDataString : public UIListBox<UIDataString<D>> {
public:
    // The line height is one pixel more than the style's font height.
    UILBDataString(unsigned long id, std::vector<UIDataString<D>>& lines, const UIStyledText* text, bool autoSelect,
                   const GERectangle& rect, UIForm* form, unsigned long index, unsigned long widthBorder,
                   unsigned long heightBorder);
    ~UILBDataString() override;
    long CopyData() override;
    long DrawTextA() override;
    void SetLocation(const GE2DPoint& p) override;
    long UpdateTranslatedKey(const char* key, short repeat) override;
    UITextObject* GetTextObject() const { return mTextObject.get(); }

private:
    std::unique_ptr<UITextObject> mTextObject;
};

// The type-ahead of both string list boxes: the index to select, or false.
bool UIListBoxTypeAhead(const std::vector<UWideString>& texts, bool hasSelection, unsigned long selection,
                        const char* key, unsigned long& found);

extern template class UILBDataString<unsigned long>;
