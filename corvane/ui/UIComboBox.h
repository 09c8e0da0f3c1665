#pragma once
// The drop-down list control: a text box showing the chosen string (a
// read-only label, or an edit box whose text can be added to the list), a
// button with a down arrow, and a string list that opens below or above the
// text box. A second form has no text box and shows the string on a bitmap
// button. The parts are the combo box's own controls, not the form's; while
// the list is open the combo box is the form's pop-up, holds the mouse and
// the keyboard, and its rectangle covers the text box and the list.
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/ui/UIControl.h"

class GEBitmap;
class GERhombus;
class UIButton;
class UIEditBox;
class UILBString;
class UIStyledText;
class UITextLabel;

class UIComboBox : public UIControl {
public:
    // Text form: text box type 1 is a label, any other an edit box.
    UIComboBox(unsigned long id, unsigned long textBoxType, std::vector<UWideString>& strings,
               const UIStyledText* text, const GERectangle& rect, unsigned long listBoxHeight, UIForm* form,
               unsigned long index, unsigned long maxChars, unsigned long widthBorder, unsigned long heightBorder,
               unsigned long parserKind);
    // Bitmap form.
    UIComboBox(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
               std::vector<UWideString>& strings, const UIStyledText* text, const GERectangle& rect,
               unsigned long listBoxHeight, UIForm* form, unsigned long index, unsigned long widthBorder,
               unsigned long heightBorder, unsigned long parserKind);
    ~UIComboBox() override;

    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    void HideControl() override;
    long MouseLButtonDown() override;
    long MouseLButtonUp() override;
    long MouseMove(const GE2DPoint& p) override;
    long MouseRButtonDown() override { return 0; }
    long MouseWheelTurned(long amount) override;
    void SetBgColor(const GEColor&) override {}
    void SetBgOpacity(float) override {}
    void SetLocation(const GE2DPoint& p) override;
    // A new place and size for the closed box: the text box takes the
    // rectangle, the arrow button its right end and the list its width.
    void SetRectangle(const GERectangle& rectangle) override;
    void TabbedTo() override;
    void TabbedFrom() override;
    long UpdateKeyboard() override;
    long UpdateTranslatedKey(const char* key, short count) override;

    // 0: the text was in the list already; 3: added first; 9: empty text.
    virtual long AddString();
    virtual void ChangeSelection();
    virtual void CloseListBox();
    virtual void OpenListBox();
    virtual void ProcessDown();
    virtual void ProcessUp();

    UIButton* GetButton() const { return mButton.get(); }
    UITextLabel* GetTextLabel() const { return mTextLabel; }
    UIEditBox* GetEditBox() const { return mEditBox; }
    UILBString* GetListBox() const { return mListBox.get(); }
    bool HasPart(const UIControl* control) const override;
    unsigned long GetTextBoxType() const { return mTextBoxType; }
    bool GetIsListBoxOpen() const { return mIsListBoxOpen; }
    GERhombus* GetSelectedBackground() const;
    // 9 when nothing is chosen.
    long GetCurrentSelection(unsigned long& index) const;
    void SetCurrentSelection(unsigned long index);
    void SetListBoxAlwaysDirty(bool v) { mListBoxAlwaysDirty = v; }
    // The text box (label or edit box), or null in the bitmap form.
    UIControl* GetTextBox() const { return mTextBox.get(); }
    void SetListBoxFocusedRectColor(const GEColor& c);
    void SetListBoxSelectedBgColor(const GEColor& c);
    // The backgrounds (owned by the button and the list from then on).
    void SetButtonUIBackground(UIBackground* background);
    void SetListBoxUIBackground(UIBackground* background);
    // The string the text box (or the button) shows.
    UWideString GetShownText() const;

    void AppendLine(const UWideString& text);
    void AppendStringArray(std::vector<UWideString>& strings);
    void InsertLine(const UWideString& text, unsigned long index);
    void DeleteAllEntries();
    void DeleteLine(unsigned long index);

private:
    void SetUpList();
    void Show(const UWideString& text);
    void Reopen();
    void Commit();
    const GERectangle& Anchor() const;
    unsigned long LineCount() const;
    void TakeListSelection();

    UITextLabel* mTextLabel = nullptr;
    std::unique_ptr<UIButton> mButton;
    std::unique_ptr<UILBString> mListBox;
    UIEditBox* mEditBox = nullptr;
    std::unique_ptr<GERhombus> mTextBoxHighlight;
    std::unique_ptr<UIControl> mTextBox;
    uint32_t mTextBoxType = 1;
    int32_t mCurrentSelection = -1;
    uint32_t mListBoxHeight = 0;
    bool mIsListBoxOpen = false;
    bool mReleasedSinceOpen = false;
    bool mDrawListBox = false;
    bool mListBoxAlwaysDirty = false;
    bool mDrawTextBoxHighlight = false;
};

class FSPath;

// A combo box listing the files of its search folders whose names end in one
// of its extensions (with the leading "."); entries keep their extension.
class UIFileComboBox : public UIComboBox {
public:
    UIFileComboBox(unsigned long id, unsigned long textBoxType, std::vector<UWideString> strings,
                   const UIStyledText* text, GERectangle rect, unsigned long listBoxHeight, UIForm* form,
                   unsigned long index, unsigned long maxChars, unsigned long widthBorder,
                   unsigned long heightBorder);
    ~UIFileComboBox() override;

    void AddValidExtension(const UWideString& extension) { mValidExtensions.push_back(extension); }
    void SetSearchPaths(FSPath* paths);
    FSPath* GetFilePath() const { return mSearchPaths; }
    // Sort mode 0 lists in the folders' order, any other alphabetically
    // without regard to case.
    void CreateEntries(unsigned long sortMode);
    // 9 without a choice; 0 when the chosen file was deleted (its line goes
    // too), else the last failure.
    long DeleteSelectedFile();

private:
    std::vector<UWideString> mValidExtensions;
    FSPath* mSearchPaths = nullptr;
};
