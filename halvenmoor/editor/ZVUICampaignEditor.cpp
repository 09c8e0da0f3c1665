#include "halvenmoor/editor/ZVUICampaignEditor.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVCampaignEditorBehavior.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIFileComboBox.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "platform/paths/PFPath.h"

extern ZVUserInterface* gUserInterface;

namespace {

enum : unsigned long {
    kName = 2, kAuthor = 3, kEmail = 7, kSaved = 10, kDescription = 11, kAvailable = 14, kFiles = 15, kPassword = 35,
    kScenarios = 40, kPicture = 44, kCivilisation = 47,
    // The read-only view's labels.
    kAuthorLabel = 25, kEmailLabel = 26, kDescriptionLabel = 27, kPictureLabel = 45, kCivilisationLabel = 48,
};
constexpr const char* kPictureExtension = ".jpg";
constexpr long kChooseACampaign = 7208, kDeleteQuestion = 10013, kSaveBeforeNew = 7155, kSaveBeforeChoosing = 7161,
               kSaveBeforeLeaving = 7162;

ZVCampaignEditorBehavior& Campaign() { return ZVCampaignEditorBehavior::Get(); }

ZVUIManager* ManagerOf(UIForm* form)
{
    return form != nullptr ? dynamic_cast<ZVUIManager*>(form->GetManager()) : gUIManager;
}

UIEditBox* Box(UIForm* form, unsigned long index) { return dynamic_cast<UIEditBox*>(form->GetControl(index)); }
// A box's whole text, its line breaks as typed.
UWideString AllText(UIEditBox* box)
{
    UWideString text;
    if (box != nullptr) box->GetAllText(text);
    return text;
}
UILBString* List(UIForm* form, unsigned long index) { return dynamic_cast<UILBString*>(form->GetControl(index)); }

bool Selected(UIForm* form, unsigned long index, uint32_t& line)
{
    UILBString* list = List(form, index);
    unsigned long at = 0;
    if (list == nullptr || list->GetCurrentSelection(at) != 0) return false;
    line = uint32_t(at);
    return true;
}

void ShowText(UIForm* form, const UWideString& text)
{
    if (ZVUIManager* manager = ManagerOf(form)) manager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
}

// A failure of the editing object: its message, which names the file when
// there is one.
void Message(UIForm* form, uint32_t error) { ShowText(form, Campaign().ErrorText(error)); }

// A list refilled, the line selected before selected again.
void Fill(UIForm* form, unsigned long index, const std::vector<UWideString>& lines)
{
    UILBString* list = List(form, index);
    if (list == nullptr) return;
    unsigned long at = 0;
    const bool had = list->GetCurrentSelection(at) == 0;
    list->DeleteAllEntries();
    std::vector<UWideString> shown;
    for (const UWideString& line : lines) {
        const UWideString name = ZVCampaignEditorBehavior::ShownName(line);
        shown.push_back(name.GetLength() != 0 ? name : UWideString(" "));
    }
    list->AppendStringArray(shown);
    if (had && at < list->GetNumLines()) list->ChangeSelectionIndex(at, false, true);
}

// The background pictures: the ".jpg" files (small or capital letters) of
// the scenario folder, each shown as the folder spells it, after the "no
// picture" line. The form's table leaves the box to the code; its lines
// take the password box's text style (without one they are a pixel high).
class PictureBox : public ZVUIFileComboBox {
public:
    PictureBox(UIForm* form, const UIStyledText* style, const GE2DPoint& at, unsigned long width)
        : ZVUIFileComboBox(nullptr, UWideString("*") + kPictureExtension, 2400 + kPicture, style, at, width, 100, form)
    {
        mIndex = uint32_t(kPicture);
        Refresh(false);
    }
    void Refresh(bool keepSelection) override
    {
        unsigned long kept = 0;
        const bool keep = keepSelection && GetCurrentSelection(kept) == 0;
        // Without a search path the base lists the "no picture" line alone.
        ZVUIFileComboBox::Refresh(false);
        mFiles = Campaign().GetPictureFiles();
        for (const std::string& file : mFiles) AppendLine(UWideString(file.substr(0, file.size() - 4).c_str()));
        SetCurrentSelection(keep && kept <= mFiles.size() ? kept : 0);
    }
    // The picture file of a line, as the folder spells it; empty for the
    // "no picture" line.
    UWideString FileOf(unsigned long line) const
    {
        return line > 0 && line <= mFiles.size() ? UWideString(mFiles[line - 1].c_str()) : UWideString();
    }
    size_t GetFileCount() const { return mFiles.size(); }

private:
    std::vector<std::string> mFiles;
};

// The form holds the box it did not build from its table through this.
class PictureOwner : public UIFormManager {
public:
    explicit PictureOwner(UIControl* box) : mBox(box) {}
    ~PictureOwner() override { delete mBox; }

private:
    UIControl* mBox;
};

PictureBox* Pictures(UIForm* form) { return dynamic_cast<PictureBox*>(form->GetControl(kPicture)); }

// Made on the form's first opening, listed again on every other (its
// folder is the one of the first opening).
void SetUpPictures(UIForm* form)
{
    if (PictureBox* box = Pictures(form)) {
        box->Refresh(true);
        return;
    }
    if (form->GetControl(kPicture) != nullptr || form->GetFormManager() != nullptr) return;
    // Under the password box, as wide as it, in its text style.
    GE2DPoint at(30.0f, 470.0f);
    unsigned long width = 300;
    const UIStyledText* style = nullptr;
    if (UIControl* password = form->GetControl(kPassword)) {
        const GERectangle& r = password->GetRectangle();
        at = GE2DPoint(r.GetLeft(), r.GetBottom() + 16.0f);
        width = static_cast<unsigned long>(r.GetRight() - r.GetLeft() + 1.0f);
        if (auto* box = dynamic_cast<UIEditBox*>(password)) style = box->GetGEText();
    }
    auto* box = new PictureBox(form, style, at, width);
    box->SetBgOpacity(0.4f);
    box->SetDisplayMode(1);
    form->AddControl(box, 1);
    form->AddDrawControl(kPicture);
    form->SetFormManager(new PictureOwner(box));
}

// The chosen picture's file name; empty for the "no picture" line.
UWideString ChosenPicture(PictureBox* box)
{
    unsigned long line = 0;
    if (box == nullptr || box->GetCurrentSelection(line) != 0) return UWideString();
    return box->FileOf(line);
}

// A picture's file and a name for it, with or without its extension.
bool SamePicture(const UWideString& file, const UWideString& name)
{
    const std::string f = static_cast<const char*>(ZVLowerCase(file)), n = static_cast<const char*>(ZVLowerCase(name));
    return f == n || (f.size() > 4 && f.substr(0, f.size() - 4) == n);
}

// Selects the picture's line (names compared without regard to case), else
// the "no picture" line: the name found, or nothing.
UWideString ShowPicture(PictureBox* box, const UWideString& picture)
{
    if (box == nullptr) return UWideString();
    if (picture.GetLength() != 0)
        for (unsigned long line = 1; line <= box->GetFileCount(); ++line)
            if (SamePicture(box->FileOf(line), picture)) {
                box->SetCurrentSelection(line);
                return box->FileOf(line);
            }
    box->SetCurrentSelection(0);
    return UWideString();
}

void SetBox(UIForm* form, unsigned long index, const UWideString& text)
{
    if (UIEditBox* box = Box(form, index)) box->SetText(text);
}

void SetLabel(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(index))) {
        label->SetText(UWideString());
        label->SetText(ZVLiteralText(text));
    }
}

// The files the campaign uses besides its scenarios; the message when
// they cannot be listed.
void FillCampaignFiles(UIForm* form, bool missingIsOk)
{
    std::vector<UWideString> lines;
    UWideString message;
    const bool listed = Campaign().ListFiles(lines, missingIsOk, message);
    Fill(form, kFiles, lines);
    if (!listed) ShowText(form, message);
}

// After a load or a save: a scenario whose packed copy differs from its file.
void ShowArchiveWarning(UIForm* form)
{
    const UWideString warning = Campaign().TakeArchiveWarning();
    if (warning.GetLength() != 0) ShowText(form, warning);
}

void SetGroup(UIForm* form, uint32_t group, bool enabled)
{
    if (UIEntityGroup* g = form->GetEntityGroup(group)) {
        if (enabled)
            g->Enable();
        else
            g->Disable();
    }
}

std::string DataFolder()
{
    std::string native;
    const UWideString windows = gStartupVolume + gStartupDirectory + "data\\";
    if (!PFPath::ToNative(std::string_view(windows, windows.GetTCHARLength()), native)) return std::string();
    if (!native.empty() && native.back() != '/') native += '/';
    return native;
}

template <class Step>
class Event : public UIEvent {
public:
    explicit Event(Step step) : mStep(step) {}
    long ProcessEvent(UIForm* form, UIEntity*) override { return form != nullptr ? mStep(form) : 0; }

private:
    Step mStep;
};

template <class Step>
void EnterControl(uint32_t id, Step step)
{
    ZVEnterControlEvent(ZVUIEventTable::CampaignEditor, id,
                        [step](UIForm*, unsigned long) -> UIEvent* { return new Event<Step>(step); });
}

UIForm* sDeleting = nullptr;

void DeleteConfirmed(void*)
{
    UIForm* form = sDeleting;
    sDeleting = nullptr;
    uint32_t line = 0;
    if (form == nullptr || !Selected(form, kSaved, line) || line >= Campaign().GetSavedCampaigns().size()) return;
    uint32_t error = 0;
    if (!Campaign().Delete(Campaign().GetSavedCampaigns()[line], error)) {
        Message(form, error);
        return;
    }
    Campaign().NewCampaign();
    if (UILBString* list = List(form, kSaved)) list->ClearSelection();
    ZVUIECERefreshForm(form);
}

void DeleteDeclined(void*) { sDeleting = nullptr; }

long NewCampaign(UIForm* form)
{
    Campaign().NewCampaign();
    if (UILBString* list = List(form, kSaved)) list->ClearSelection();
    SetBox(form, kPassword, UWideString());
    ZVUIECERefreshForm(form);
    return 0;
}

// An action that leaves the campaign shown, waiting for the answer to the
// save question (one at a time: the question is modal).
struct Pending {
    UIForm* form = nullptr;
    long (*action)(UIForm* form, const UWideString& campaign) = nullptr;
    UWideString campaign; // the saved campaign chosen, by name
};
Pending sPending;

bool SaveShown(UIForm* form)
{
    if (!ZVUIECEStoreFormFields(form)) return false;
    uint32_t error = 0;
    if (!Campaign().Save(error)) {
        Message(form, error);
        return false;
    }
    ShowArchiveWarning(form);
    return true;
}

void RunPending(bool save)
{
    const Pending p = sPending;
    sPending = Pending();
    if (p.form == nullptr || p.action == nullptr) return;
    // A failed save leaves the campaign shown and goes nowhere.
    if (save && !SaveShown(p.form)) {
        ZVUIECERefreshForm(p.form);
        return;
    }
    p.action(p.form, p.campaign);
}

void SaveAndGoOn(void*) { RunPending(true); }
void GoOnWithoutSaving(void*) { RunPending(false); }

// Runs the action at once, or after the save question when the shown
// campaign has changes.
long AskFirst(UIForm* form, long question, long (*action)(UIForm*, const UWideString&), const UWideString& campaign)
{
    ZVUIManager* manager = ManagerOf(form);
    if (manager == nullptr || !ZVUIECEHasUnsavedChanges(form)) return action(form, campaign);
    sPending = Pending{form, action, campaign};
    manager->OpenErrorFormEx(ZVSETSText(question), 2, nullptr, SaveAndGoOn, GoOnWithoutSaving, nullptr, nullptr);
    return 0;
}

// "The campaign %s could not be opened:", then the reason.
constexpr long kCampaignRefusedText = 60972;

long LoadCampaign(UIForm* form, const UWideString& name)
{
    uint32_t error = 0;
    if (!Campaign().Load(name, error)) {
        // The message names the campaign it could not open.
        std::string text(static_cast<const char*>(ZVTextNaming(ZVSETSText(kCampaignRefusedText), name)));
        text += std::string("\n") + static_cast<const char*>(ZVSETSText(long(error)));
        const long result = NewCampaign(form);
        if (ZVUIManager* manager = ManagerOf(form))
            manager->OpenErrorForm(UWideString(text.c_str()), 2, nullptr, nullptr, true, nullptr);
        return result;
    }
    SetBox(form, kPassword, UWideString());
    ZVUIECERefreshForm(form, false);
    ShowArchiveWarning(form);
    // The list's line follows the campaign (a save may have added one).
    if (UILBString* list = List(form, kSaved)) {
        const auto& saved = Campaign().GetSavedCampaigns();
        const auto it = std::find(saved.begin(), saved.end(), name);
        if (it != saved.end()) list->ChangeSelectionIndex(static_cast<unsigned long>(it - saved.begin()), false, true);
    }
    return 0;
}

long StartNew(UIForm* form, const UWideString&) { return NewCampaign(form); }

long ReturnToMenu(UIForm*, const UWideString&)
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long OpenScenarioEditor(UIForm* form, const UWideString&)
{
    if (ZVUIManager* manager = ManagerOf(form)) {
        manager->CreateEditorForm();
        manager->StartEditorGame();
    }
    return 0;
}

} // namespace

bool ZVUIECEHasUnsavedChanges(UIForm* form)
{
    if (form == nullptr || !Campaign().IsEditable()) return false;
    if (Campaign().IsModified()) return true;
    const ZVCampaign& c = Campaign().GetCampaign();
    return ZVSETSEditLine(Box(form, kName)) != c.mCampaignName || ZVSETSEditLine(Box(form, kAuthor)) != c.mAuthorName ||
           ZVSETSEditLine(Box(form, kEmail)) != c.mAuthorEmail ||
           AllText(Box(form, kPassword)) != Campaign().GetTypedPassword();
}

bool ZVUIECEStoreFormFields(UIForm* form)
{
    ZVCampaign& c = Campaign().GetCampaign();
    UIEditBox* name = Box(form, kName);
    UIEditBox* description = Box(form, kDescription);
    UIEditBox* author = Box(form, kAuthor);
    UIEditBox* email = Box(form, kEmail);
    UIEditBox* password = Box(form, kPassword);
    UIEditBox* civilisation = Box(form, kCivilisation);
    if (name == nullptr) return false;
    c.mCampaignName = ZVSETSEditLine(name);
    if (description == nullptr) return false;
    c.mCampaignDescription = AllText(description);
    if (author == nullptr) return false;
    c.mAuthorName = ZVSETSEditLine(author);
    if (email == nullptr) return false;
    c.mAuthorEmail = ZVSETSEditLine(email);
    if (password == nullptr) return false;
    Campaign().SetTypedPassword(AllText(password));
    if (civilisation == nullptr) return false;
    c.mRequiredCivName = AllText(civilisation);
    PictureBox* picture = Pictures(form);
    if (picture == nullptr) return false;
    c.mBackgroundImage = ChosenPicture(picture);
    return true;
}

void ZVUIECERefreshForm(UIForm* form, bool missingIsOk)
{
    if (form == nullptr) return;
    const ZVCampaign& c = Campaign().GetCampaign();
    SetBox(form, kName, c.mCampaignName);
    SetBox(form, kAuthor, c.mAuthorName);
    SetLabel(form, kAuthorLabel, c.mAuthorName);
    SetBox(form, kEmail, c.mAuthorEmail);
    SetLabel(form, kEmailLabel, c.mAuthorEmail);
    SetLabel(form, kPictureLabel, ShowPicture(Pictures(form), c.mBackgroundImage));
    SetBox(form, kCivilisation, c.mRequiredCivName);
    SetLabel(form, kCivilisationLabel, c.mRequiredCivName);
    SetBox(form, kDescription, c.mCampaignDescription);
    SetLabel(form, kDescriptionLabel, c.mCampaignDescription);
    Fill(form, kSaved, Campaign().GetSavedCampaigns());
    Fill(form, kAvailable, Campaign().GetAvailableScenarios());
    std::vector<UWideString> scenarios;
    for (const ZVCampaignScenario& s : c.mScenarios) scenarios.push_back(s.mFile);
    Fill(form, kScenarios, scenarios);
    FillCampaignFiles(form, missingIsOk);
    // A locked campaign shows its read-only view (group 2) in place of the
    // editing controls (group 1).
    const bool editable = Campaign().IsEditable();
    SetGroup(form, 2, !editable);
    // The password box stands outside the editing group: typing the
    // password unlocks.
    SetGroup(form, 1, editable);
}

void ZVEnterCampaignEditorRows()
{
    ZVEnterFormEvent(16, [](UIManager*, unsigned long) -> UIEvent* {
        return new Event([](UIForm* form) -> long {
            if (Campaign().GetDataFolder().empty()) Campaign().SetDataFolder(DataFolder());
            SetUpPictures(form);
            return NewCampaign(form);
        });
    });
    ZVEnterFormEvent(17, [](UIManager*, unsigned long) -> UIEvent* {
        return new Event([](UIForm*) -> long { return 0; });
    });
    EnterControl(190, [](UIForm* form) -> long {
        uint32_t line = 0;
        if (!Selected(form, kAvailable, line) || !Campaign().AddScenario(line)) return 1;
        ZVUIECERefreshForm(form, false);
        return 0;
    });
    EnterControl(191, [](UIForm* form) -> long {
        uint32_t line = 0;
        if (!Selected(form, kSaved, line)) {
            Message(form, kChooseACampaign);
            return 0;
        }
        sDeleting = form;
        if (ZVUIManager* manager = ManagerOf(form))
            manager->OpenErrorFormEx(ZVSETSText(kDeleteQuestion), 2, nullptr, DeleteConfirmed, DeleteDeclined, nullptr,
                                     nullptr);
        return 0;
    });
    EnterControl(192, [](UIForm*) -> long { return 0; });
    EnterControl(193, [](UIForm* form) -> long {
        if (ZVUIECEStoreFormFields(form)) {
            uint32_t error = 0;
            if (!Campaign().Save(error))
                Message(form, error);
            else
                ShowArchiveWarning(form);
        }
        ZVUIECERefreshForm(form);
        return 0;
    });
    EnterControl(194, [](UIForm* form) -> long {
        uint32_t line = 0;
        if (!Selected(form, kSaved, line) || line >= Campaign().GetSavedCampaigns().size()) return 3;
        return AskFirst(form, kSaveBeforeChoosing, LoadCampaign, Campaign().GetSavedCampaigns()[line]);
    });
    for (const auto& [id, delta] : {std::pair<uint32_t, int>{195, -1}, std::pair<uint32_t, int>{196, 1}})
        EnterControl(id, [delta = delta](UIForm* form) -> long {
            ZVUIECEStoreFormFields(form);
            uint32_t line = 0;
            if (!Selected(form, kScenarios, line) || !Campaign().MoveScenario(line, delta)) return 1;
            ZVUIECERefreshForm(form);
            if (UILBString* list = List(form, kScenarios)) list->ChangeSelectionIndex(line + delta, false, true);
            return 0;
        });
    EnterControl(197, [](UIForm* form) -> long {
        uint32_t line = 0;
        if (!Selected(form, kScenarios, line) || !Campaign().RemoveScenario(line)) return 1;
        ZVUIECERefreshForm(form);
        return 0;
    });
    EnterControl(198, [](UIForm* form) -> long { return AskFirst(form, kSaveBeforeLeaving, ReturnToMenu, UWideString()); });
    EnterControl(199,
                 [](UIForm* form) -> long { return AskFirst(form, kSaveBeforeLeaving, OpenScenarioEditor, UWideString()); });
    for (uint32_t id : {200u, 201u})
        EnterControl(id, [](UIForm* form) -> long {
            ZVUIECEStoreFormFields(form);
            ZVUIECERefreshForm(form);
            return 3;
        });
    EnterControl(202, [](UIForm* form) -> long { return AskFirst(form, kSaveBeforeNew, StartNew, UWideString()); });
}
