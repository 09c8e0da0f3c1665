#pragma once
// The editor's instructions page: the scenario's name, its instructions
// text and the names of its picture, movie and sound, as the scenario's
// media strings hold them. The page reads them from the world's scenario
// when it is shown or the world was replaced, and writes them back when it
// applies (before the editor saves or tests) and when it is left. Below the
// instructions, the Import and Export buttons read and write the
// scenario's texts as a text file named in the box beside them (see
// ZVSETextFile.h); the box shows the scenario's text file while that file
// is there.

#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/editor/ZVUIFSEMainGroup.h"

class UIButton;
class UIControl;
class UIEditBox;

// Control ids of the instructions page.
enum : unsigned long {
    kzvSEIPictureBox = 1101,
    kzvSEIMovieBox = 1103,
    kzvSEISoundBox = 1105,
    kzvSEIInstructionsBox = 1107,
    kzvSEIImportButton = 1112,
    kzvSEIExportButton = 1113,
    kzvSEITextFileBox = 1115,
    kzvSEIScenarioNameBox = 1117,
};

class ZVSEInstructions : public ZVUIFSEMainGroup {
public:
    explicit ZVSEInstructions(const ZVSEPageContext& context);
    ~ZVSEInstructions() override;

    void Activate() override;
    void Deactivate() override;
    void ApplyChanges() override;
    void Refresh() override;

    // The scenario's texts into the boxes, and back.
    void Reload();
    void Apply();

    UIEditBox* GetScenarioNameBox() const { return mName; }
    UIEditBox* GetInstructionsBox() const { return mInstructions; }
    UIEditBox* GetPictureBox() const { return mPicture; }
    UIEditBox* GetTextFileBox() const { return mTextFile; }
    UIButton* GetImportButton() const { return mImport; }
    UIButton* GetExportButton() const { return mExport; }

private:
    UIEditBox* Box(unsigned long id, const GERectangle& rectangle, UIFont* font, unsigned long& counter, bool multiLine,
                   bool shown);
    std::vector<UIControl*> mControls;
    UIEditBox* mName = nullptr;
    UIEditBox* mInstructions = nullptr;
    UIEditBox* mPicture = nullptr;
    UIEditBox* mMovie = nullptr;
    UIEditBox* mSound = nullptr;
    UIEditBox* mTextFile = nullptr;
    UIButton* mImport = nullptr;
    UIButton* mExport = nullptr;
};

// The instructions box's Enter: a text that begins with "///" names string
// ids, separated by ",", and the box takes their texts one after another
// ("///12,34" becomes the text of string 12 followed by that of string 34).
// The ids run on across the box's lines; any other character ends the
// reading. A text without the "///", or one naming no text, stays as it is.
class ZVSEEFindText : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The texts the "///" ids of a text name, or empty (see ZVSEEFindText).
UWideString ZVSEFindTextOfIds(const UWideString& text);

// The instructions page of the page table.
ZVUIFSEMainGroup* ZVSECreateInstructionsPage(const ZVSEPageContext& context);
