/*
 * Keeps the forms of a user interface in a stack and draws the part of that stack that can be
 * seen. Push, Pop and SwapForm change the stack at once or, behind a closing transition, queue the
 * change for a later UpdateUI, which also passes input to the current form, runs queued events and
 * carries out music requests. mVisibleForms holds the stacked forms not wholly covered by another,
 * in stack order; CopyData copies it to mDrawList, which DrawPolygons and DrawTextA then walk.
 * mCriticalSection guards the interface state and mDrawCriticalSection the drawing side; code that
 * needs both enters them in that order.
 */
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIIMECandidate.h"

#include <algorithm>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISToolkitDevices.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"

// Shared by all managers, since the button getters that read it are static.
bool UIManager::sMouseLeftHanded = false;

namespace {
// Edges that touch count as inside, so a rectangle lies inside itself: a form of exactly the same
// size as the one above it is treated as covered.
bool Inside(const GERectangle& inner, const GERectangle& outer)
{
    return inner.GetLeft() >= outer.GetLeft() && inner.GetTop() >= outer.GetTop() &&
           inner.GetRight() <= outer.GetRight() && inner.GetBottom() <= outer.GetBottom();
}

// Holds a section for the length of a scope, so that each early return leaves it again. It can't
// be copied, because a copy would call Leave a second time for one Enter.
class Lock {
public:
    explicit Lock(TSCriticalSection* section) : mSection(section) { mSection->Enter(); }
    ~Lock() { mSection->Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    TSCriticalSection* mSection;
};

// Holds the text of the last translated key, because the form is handed only a pointer to the
// characters. The pointer stays good after UpdateTranslatedKey returns, until the next call
// overwrites the string.
std::string gTranslatedKey;
} // namespace

UIManager::UIManager(UIDisplay* display, UISoundService* sound, unsigned long numberOfSurfaces,
                     unsigned long uiTextureBitDepth, UResourceFile* stringTable, unsigned long screen)
    : mDisplay(display), mSound(sound), mStringTable(stringTable),
      mNumberOfSurfaces(static_cast<uint32_t>(numberOfSurfaces)), mScreen(static_cast<uint32_t>(screen)),
      mUITextureBitDepth(static_cast<uint32_t>(uiTextureBitDepth))
{
    if (TSScheduler::CreateCriticalSection(mCriticalSection) != keseOK)
        ESVerify("Corvane/User Interface/UIManager", 66,
                 "TSScheduler::CreateCriticalSection(this->mCriticalSection) == keseOK");
    if (TSScheduler::CreateCriticalSection(mDrawCriticalSection) != keseOK)
        ESVerify("Corvane/User Interface/UIManager", 67,
                 "TSScheduler::CreateCriticalSection(this->mDrawCriticalSection) == keseOK");
    RefreshInputDevices();
    CreateControlBitmaps();
}

void UIManager::CreateControlBitmaps()
{
    // Releasing first lets this run again for a new display without leaking the earlier bitmaps
    // and texture reference.
    ReleaseControlBitmaps();
    GETexture* texture = mDisplay != nullptr ? mDisplay->GetTexture(GetControlTextureName()) : nullptr;
    const float w = texture != nullptr ? static_cast<float>(texture->GetWidth()) : 0.0f;
    const float h = texture != nullptr ? static_cast<float>(texture->GetHeight()) : 0.0f;
    // A texture of no size leaves nothing to measure the cells by.
    if (w <= 0.0f || h <= 0.0f) texture = nullptr;
    if (texture != nullptr) {
        // The manager's own reference, given back in ReleaseControlBitmaps.
        texture->Reference();
        mControlTexture = texture;
        texture->SetStageAlphaMode(2, 0);
        texture->SetStageColorMode(2, 0);
        texture->SetStageMinFilterMode(2, 0);
        texture->SetStageMagFilterMode(2, 0);
        texture->SetStageMipFilterMode(1, 0);
        texture->SetStageMipMapBias(-1.0f, 0);
        texture->SetStageTextureAddressingMode(0, 0);
    }
    // Each slot gets a bitmap even when there is no texture, so users of mControlBitmaps find an
    // untextured bitmap there and not null.
    for (uint32_t i = 0; i < kControlBitmapCount; ++i) {
        GEBitmap* bitmap = new GEBitmap();
        mControlBitmaps[i] = bitmap;
        if (texture == nullptr) continue;
        bitmap->SetTexture(texture);
        const GERectangle r = GetControlBitmapRect(static_cast<ControlBitmap>(i));
        // Turns pixel edges into fractions of the texture. On a texture 256 wide, a cell from 84
        // to 126 gives u0 = 0.328 and u1 = 0.492, and the X scale below becomes half the
        // difference, 0.082.
        const float u0 = r.GetLeft() / w, u1 = r.GetRight() / w, v0 = r.GetTop() / h, v1 = r.GetBottom() / h;
        // The corners go in the order top left, top right, bottom left, bottom right.
        bitmap->SetTextureCoordinates(GETextureCoordinate(u0, v0), GETextureCoordinate(u1, v0),
                                      GETextureCoordinate(u0, v1), GETextureCoordinate(u1, v1));
        bitmap->SetOpacity(1.0f);
        bitmap->SetXYScale((u1 - u0) * 0.5f, (v1 - v0) * 0.5f);
    }
}

// Sets each pointer to null after dropping its reference, so a second call does nothing.
void UIManager::ReleaseControlBitmaps()
{
    for (GEBitmap*& bitmap : mControlBitmaps) {
        if (bitmap != nullptr) bitmap->Dereference();
        bitmap = nullptr;
    }
    if (mControlTexture != nullptr) mControlTexture->Dereference();
    mControlTexture = nullptr;
}

// Makes a new bitmap showing the same part of the texture as the source, scaled by the size of r.
// With r 100 wide and a source X scale of 0.08, the new X scale is 100 * 0.08 * 0.05 = 0.4. A null
// source gives a blank bitmap, so the result is never null.
GEBitmap* UIManager::CreateBitmapForScaledControl(GEBitmap* source, const GERectangle& r)
{
    auto* bitmap = new GEBitmap();
    if (source == nullptr) return bitmap;
    bitmap->SetTexture(source->GetTexture());
    GETextureCoordinate t[4];
    source->GetTextureCoordinatesPerVertex(t[0], t[1], t[2], t[3]);
    bitmap->SetTextureCoordinates(t[0], t[1], t[2], t[3]);
    bitmap->SetXYScale((r.GetRight() - r.GetLeft()) * source->GetXScale() * 0.05f,
                       (r.GetBottom() - r.GetTop()) * source->GetYScale() * 0.05f);
    return bitmap;
}

// The toolkit reads the engine's keyboard and mouse unless the program has
// handed it devices of its own. Views over devices the input system has
// since replaced or shut down are taken away before anything reads them.
void UIManager::RefreshInputDevices()
{
    // The view is compared by the device it was built over. A device that has gone to null differs
    // too, so its view is removed here and the block further down makes no new one.
    if (mOwnKeyboard != nullptr && mOwnKeyboardSource != gISKeyboard) {
        // The toolkit must let go of the view before reset destroys it. The test leaves alone a
        // device that the program has set in the meantime.
        if (UIGetKeyboard() == mOwnKeyboard.get()) UISetKeyboard(nullptr);
        mOwnKeyboard.reset();
        mOwnKeyboardSource = nullptr;
    }
    if (mOwnMouse != nullptr && mOwnMouseSource != gISMouse) {
        if (UIGetMouse() == mOwnMouse.get()) UISetMouse(nullptr);
        mOwnMouse.reset();
        mOwnMouseSource = nullptr;
    }
    // Only an empty place is filled, so a device supplied by the program stays in use.
    if (UIGetKeyboard() == nullptr && gISKeyboard != nullptr) {
        mOwnKeyboard = std::make_unique<ISToolkitKeyboard>(gISKeyboard);
        mOwnKeyboardSource = gISKeyboard;
        UISetKeyboard(mOwnKeyboard.get());
    }
    if (UIGetMouse() == nullptr && gISMouse != nullptr) {
        mOwnMouse = std::make_unique<ISToolkitMouse>(gISMouse);
        mOwnMouseSource = gISMouse;
        UISetMouse(mOwnMouse.get());
    }
}

UIManager::~UIManager()
{
    // The playing instance is stopped before the sound it plays from is unloaded.
    ReleaseMusicInstance();
    if (mSound != nullptr && mMusicHandle != 0xFFFFFFFFu) mSound->Unload(mMusicHandle);
    {
        // The inner block ends the lock before the section itself is destroyed below.
        Lock lock(mCriticalSection);
        mFormStack.clear();
        mVisibleForms.clear();
        mDrawList.clear();
        std::vector<UIForm*> forms;
        // The forms are moved out first, so anything that reaches the manager while a form is
        // being deleted finds mForms empty and not full of pointers to forms already gone.
        forms.swap(mForms);
        for (UIForm* form : forms) delete form;
        // Events still waiting are not run, but each record holds the reference taken in
        // AddEventToTrigger, which has to be given back.
        while (!mEventsToTrigger.empty()) {
            mEventsToTrigger.front().mEvent->Dereference();
            mEventsToTrigger.pop_front();
        }
    }
    ReleaseControlBitmaps();
    TSScheduler::DestroyCriticalSection(mDrawCriticalSection);
    TSScheduler::DestroyCriticalSection(mCriticalSection);
    RemoveDatabase();
    // The views die with the manager's members, so the toolkit must not go on pointing at them. A
    // device that isn't the manager's own is left in place.
    if (mOwnKeyboard != nullptr && UIGetKeyboard() == mOwnKeyboard.get()) UISetKeyboard(nullptr);
    if (mOwnMouse != nullptr && UIGetMouse() == mOwnMouse.get()) UISetMouse(nullptr);
}

void UIManager::ChangeDisplay(UIDisplay* display, unsigned long screen)
{
    mDisplay = display;
    mScreen = static_cast<uint32_t>(screen);
    // The control texture was obtained from the previous display, so the bitmaps are built again
    // from the new one. A null display leaves them untextured.
    CreateControlBitmaps();
}

unsigned long UIManager::GetWindowWidth() const { return mDisplay != nullptr ? mDisplay->GetWindowWidth() : 0; }
unsigned long UIManager::GetWindowHeight() const { return mDisplay != nullptr ? mDisplay->GetWindowHeight() : 0; }

void UIManager::RemoveDatabase()
{
    UIControlsTable::DeleteAll();
    UIBackgroundTable::DeleteAll();
    UIFontTable::DeleteAll();
}

void UIManager::AddDatabaseControl(const UICDatabase& entry, unsigned long formId)
{
    // Does not stop at the first match, unlike GetFormByID: each form with this id receives the
    // entry.
    for (UIForm* form : mForms)
        if (form->GetFormID() == formId) form->AddDatabaseControl(entry);
}

// Loads the six tables in a fixed order and stops at the first failure, keeping what was loaded
// before it. Returns 0 on success, 3 for a null path or for a file that is missing without an
// error code, and otherwise the code that was reported. Forms come before controls because
// AddDatabaseControl can attach an entry only to a form already in mForms.
long UIManager::LoadDatabase(FSPath* path, const UWideString& prefix)
{
    if (path == nullptr) return 3;
    Lock lock(mCriticalSection);
    const char* names[] = {"DB\\dbuifonts.dat",    "DB\\dbuiforms.dat",         "DB\\dbuiback.dat",
                           "DB\\dbuicontrols.dat", "DB\\dbuicontrolevents.dat", "DB\\dbuiformevents.dat"};
    for (int i = 0; i < 6; ++i) {
        UWideString name(prefix);
        // The prefix goes straight in front of the name with no separator added: "Mod\" gives
        // "Mod\DB\dbuifonts.dat".
        name += names[i];
        FSFileSpec* file = nullptr;
        const long found = path->FindFile(name, file);
        if (found != 0 || file == nullptr) {
            ESReportMessage("UI table \"%s\" not found", static_cast<const char*>(name));
            // FindFile may report an error and still have set the pointer; deleting null does no
            // harm.
            delete file;
            return found != 0 ? found : 3;
        }
        long result = 0;
        switch (i) {
        case 0: result = UIFontTable::Create(*file, this); break;
        case 1: result = UIForm::Create(*file, this); break;
        case 2: result = UIBackgroundTable::Create(*file); break;
        case 3: UIControlsTable::Create(*file, this); break;
        case 4: UIEvent::CreateControlEvents(*file); break;
        default: UIEvent::CreateFormEvents(*file, this); break;
        }
        delete file;
        if (result != 0) return result;
    }
    return 0;
}

// Wraps the folder in a temporary search path for the other overload. The path is reference
// counted, so it is dropped with Dereference and not deleted.
long UIManager::LoadDatabase(const FSFileSpec& folder, const UWideString& prefix)
{
    FSPath* path = new FSPath();
    path->AddDirectory(folder, true);
    const long result = LoadDatabase(path, prefix);
    path->Dereference();
    return result;
}

// New slots start as null. Shrinking drops the pointers without deleting the fonts.
void UIManager::SetNumberOfFonts(unsigned long count) { mFonts.resize(count, nullptr); }

void UIManager::SetFont(unsigned long index, UIFont* font)
{
    // An index past the end is ignored, so SetNumberOfFonts has to make room before fonts are set.
    if (index < mFonts.size()) mFonts[index] = font;
}

// From here on the manager owns the form: the destructor deletes whatever mForms holds, so a form
// must be added only once.
void UIManager::AddForm(UIForm* form) { mForms.push_back(form); }

UIForm* UIManager::GetFormByID(unsigned long id) const
{
    for (UIForm* form : mForms)
        if (form->GetFormID() == id) return form;
    return nullptr;
}

// Builds a fresh form from the registered one, or returns null when the id is unknown or the form
// isn't marked for it. The new form does not enter mForms, so the manager's destructor won't
// delete it; PopAfterTransition and SwapFormAfterTransition do so if its GetDeleteOnPop is set.
UIForm* UIManager::CreateNewFormFromID(unsigned long id) const
{
    UIForm* form = GetFormByID(id);
    if (form == nullptr || !form->GetCreateNewFormOnOpen()) return nullptr;
    return new UIForm(form);
}

bool UIManager::IsFormOnStack(const UIForm* form) const
{
    return std::find(mFormStack.begin(), mFormStack.end(), form) != mFormStack.end();
}

bool UIManager::IsFormVisible(const UIForm* form) const
{
    return std::find(mVisibleForms.begin(), mVisibleForms.end(), form) != mVisibleForms.end();
}

// The order matters: a thread taking the two sections the other way round could deadlock against
// this one. Calls nest, as when PopTo calls Pop, so the sections have to allow the same thread to
// enter again.
void UIManager::EnterBoth()
{
    mCriticalSection->Enter();
    mDrawCriticalSection->Enter();
}

void UIManager::LeaveBoth()
{
    mDrawCriticalSection->Leave();
    mCriticalSection->Leave();
}

// True only if the form has a closing transition, the caller asked for animation and the form
// isn't told to skip it. The form must not be null.
bool UIManager::WillRunCloseTransition(UIForm* form, bool animate) const
{
    return form->GetHasCloseTransition() && animate && !form->GetSkipTransition();
}

long UIManager::Push(UIForm* form, bool animate)
{
    if (form == nullptr) return 0;
    EnterBoth();
    // A form can be on the stack only once; pushing it again changes nothing and still returns 0.
    if (IsFormOnStack(form)) {
        LeaveBoth();
        return 0;
    }
    UIForm* current = GetCurrentForm();
    if (current != nullptr) {
        current->Deactivate();
        // The push waits if the current form is about to play its closing transition, is already
        // in a transition, or if other operations are waiting. The last test keeps the order: a
        // push requested after a deferred pop must not overtake it.
        if (WillRunCloseTransition(current, animate) || current->GetTransitionState() != 0 || !mPending.empty()) {
            // Only the first deferred operation starts the transition. Later ones join the queue
            // behind it.
            if (mPending.empty() && current->GetTransitionState() == 0) current->CloseAfterTransition();
            // The kinds are 1 for push, 2 for pop and 4 for swap, as read back in
            // RunOperationsAfterTransition.
            mPending.push_back({1, form, animate});
            LeaveBoth();
            return 0;
        }
    }
    mAllowTransition = animate;
    PushAfterTransition(form);
    mAllowTransition = false;
    LeaveBoth();
    return 0;
}

// Does the actual push; the caller must hold both sections. The form joins both lists before it is
// opened, and the clip rectangles are rebuilt last, when the set of visible forms is final.
void UIManager::PushAfterTransition(UIForm* form)
{
    // The list may name forms that are about to close or be deleted, so nothing is drawn from it
    // until the next CopyData fills it again.
    mDrawList.clear();
    mFormStack.push_back(form);
    mVisibleForms.push_back(form);
    form->Open();
    form->Activate();
    // Forms wholly behind the new one are closed and leave mVisibleForms but stay on mFormStack,
    // from where AddClippedForms can bring them back.
    RemoveClippedForms(mVisibleForms.size() - 1);
    AddDirtyRectangle(form->GetRectangle(), form);
    ResetClippedForms();
}

long UIManager::Pop(bool animate)
{
    EnterBoth();
    UIForm* current = GetCurrentForm();
    if (current == nullptr) {
        LeaveBoth();
        return 0;
    }
    current->Deactivate();
    if (!WillRunCloseTransition(current, animate) && current->GetTransitionState() == 0 && mPending.empty()) {
        mAllowTransition = animate;
        PopAfterTransition();
        mAllowTransition = true;
        LeaveBoth();
        return 0;
    }
    // As in Push, the transition is started once, by the operation that finds the queue empty and
    // the form at rest.
    if (mPending.empty() && current->GetTransitionState() == 0) current->CloseAfterTransition();
    mPending.push_back({2, nullptr, animate});
    LeaveBoth();
    return 0;
}

void UIManager::PopAfterTransition()
{
    if (!mFormStack.empty()) {
        mDrawList.clear();
        UIForm* closing = mFormStack.back();
        closing->FireCloseEvent();
        // Must run while the closing form is still on both lists: its place in the stack decides
        // which forms lie below it, and its rectangle decides which of them it was hiding.
        AddClippedForms(mVisibleForms.size() - 1);
        closing->Close();
        // Starting at the lowest visible form lets the uncovered area reach the forms above it as
        // well.
        if (!mVisibleForms.empty()) AddDirtyRectangle(closing->GetRectangle(), mVisibleForms.front());
        mFormStack.pop_back();
        if (!mVisibleForms.empty() && mVisibleForms.back() == closing) mVisibleForms.pop_back();
        // Deleted only after both lists have dropped it. Pointers to such a form held elsewhere
        // are dead once the pop has run.
        if (closing->GetDeleteOnPop()) delete closing;
        // The form below becomes active only once the closing one is gone.
        if (!mFormStack.empty()) mFormStack.back()->Activate();
    }
    ResetClippedForms();
}

long UIManager::SwapForm(UIForm* form, bool animate)
{
    if (form == nullptr) return 0;
    EnterBoth();
    // Unlike Push, a swap needs a form to replace; on an empty stack it does nothing.
    if (IsFormOnStack(form) || mFormStack.empty()) {
        LeaveBoth();
        return 0;
    }
    mDrawList.clear();
    UIForm* current = GetCurrentForm();
    current->Deactivate();
    if (!WillRunCloseTransition(current, animate) && current->GetTransitionState() == 0 && mPending.empty()) {
        mAllowTransition = animate;
        SwapFormAfterTransition(form);
        mAllowTransition = true;
        LeaveBoth();
        return 0;
    }
    if (mPending.empty() && current->GetTransitionState() == 0) current->CloseAfterTransition();
    mPending.push_back({4, form, animate});
    LeaveBoth();
    return 0;
}

long UIManager::SwapFormAfterTransition(UIForm* form)
{
    // Checked again here because a deferred swap can run after an earlier queued operation has put
    // the same form on the stack.
    if (IsFormOnStack(form)) return 0;
    mDrawList.clear();
    if (!mFormStack.empty()) {
        UIForm* old = mFormStack.back();
        old->FireCloseEvent();
        GERectangle next;
        form->CalculateRectangle(next);
        // The new form's rectangle is worked out before it opens. If it covers the old one, the
        // forms behind would be opened only to be closed again by RemoveClippedForms, so that is
        // skipped. An old form at 100 to 300 under a new one at 0 to 640 skips it; a new one at
        // 150 to 250 does not.
        if (!mVisibleForms.empty() && !Inside(mVisibleForms.back()->GetRectangle(), next)) {
            AddClippedForms(mVisibleForms.size() - 1);
            AddDirtyRectangle(old->GetRectangle(), mVisibleForms.front());
        }
        old->Close();
        mFormStack.pop_back();
        if (!mVisibleForms.empty() && mVisibleForms.back() == old) mVisibleForms.pop_back();
        if (old->GetDeleteOnPop()) delete old;
    }
    mFormStack.push_back(form);
    mVisibleForms.push_back(form);
    form->Open();
    form->Activate();
    RemoveClippedForms(mVisibleForms.size() - 1);
    AddDirtyRectangle(form->GetRectangle(), form);
    ResetClippedForms();
    return 0;
}

long UIManager::PopTo(UIForm* form, bool animate)
{
    EnterBoth();
    long result = 0;
    if (IsFormOnStack(form)) {
        // Every form above the target leaves: at once, or, behind a closing
        // transition, as one deferred pop each.
        size_t above = 0;
        // Counted before any pop, since deferred pops don't shorten the stack. With A, B, C and D
        // stacked and B as the target, the count is 2.
        for (size_t i = mFormStack.size(); i-- > 0 && mFormStack[i] != form;) ++above;
        for (size_t n = 0; n < above && result == 0; ++n) result = Pop(animate);
    }
    LeaveBoth();
    return result;
}

long UIManager::PopAll()
{
    EnterBoth();
    long result = 0;
    // A pop deferred behind a transition leaves the stack as it is: pop once
    // per form so that the loop ends.
    for (size_t n = mFormStack.size(); n > 0 && !mFormStack.empty() && result == 0; --n) result = Pop(false);
    LeaveBoth();
    return result;
}

// A transition ends in the drawing thread's copy step; the operations it
// releases, and the form events they fire, wait for the next UpdateUI.
void UIManager::FinishedCloseTransition() { mCloseTransitionEnded = true; }

void UIManager::RunOperationsAfterTransition()
{
    // A form that ends a transition while the pending operations run (its
    // own UpdateTransition below) finds them already being carried out.
    if (!mCloseTransitionEnded || mRunningPending) return;
    mRunningPending = true;
    while (!mPending.empty()) {
        // Copied and removed from the queue before it runs. The loop tests mPending afresh each
        // time, so an operation queued by this one is carried out in the same run.
        const UIMFormToOpen op = mPending.front();
        mPending.erase(mPending.begin());
        switch (op.mKind) {
        case 1:
            PushAfterTransition(op.mForm);
            break;
        case 2:
            PopAfterTransition();
            break;
        case 4:
            SwapFormAfterTransition(op.mForm);
            break;
        default:
            break;
        }
        // Lets the form now on top advance its transition before the next operation works on it.
        if (!mVisibleForms.empty() && mVisibleForms.back() != nullptr) mVisibleForms.back()->UpdateTransition();
    }
    // Cleared only after the loop, so a transition that ends during the run doesn't trigger
    // another run at the next update.
    mCloseTransitionEnded = false;
    mRunningPending = false;
}

// Closes the visible forms below index that lie wholly inside the form there. Forms that are only
// partly covered stay, and ResetClippedForms clips them.
void UIManager::RemoveClippedForms(size_t index)
{
    if (index >= mVisibleForms.size()) return;
    UIForm* top = mVisibleForms[index];
    top->AddDirtyRectangle(top->GetRectangle(), nullptr);
    // Walks downwards, so erasing an entry moves only those already visited. For index 3 it visits
    // 2, 1 and 0; for index 0 it visits none.
    for (size_t i = index; i-- > 0;) {
        UIForm* below = mVisibleForms[i];
        if (Inside(below->GetRectangle(), top->GetRectangle())) {
            below->FireCloseEvent();
            below->Close();
            mVisibleForms.erase(mVisibleForms.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Undoes RemoveClippedForms for a form about to leave: reopens the stacked forms below it that it
// alone was hiding. With A inside B and B inside C, when C leaves only B returns, because B still
// covers A.
void UIManager::AddClippedForms(size_t index)
{
    // Callers pass size() - 1, which wraps to a huge value when no form is visible; this test
    // catches that.
    if (index >= mVisibleForms.size()) return;
    UIForm* leaving = mVisibleForms[index];
    auto leavingAt = std::find(mFormStack.begin(), mFormStack.end(), leaving);
    std::vector<UIForm*> collected;
    for (auto it = mFormStack.begin(); it != leavingAt; ++it) {
        UIForm* candidate = *it;
        if (!Inside(candidate->GetRectangle(), leaving->GetRectangle())) continue;
        bool coveredBetween = false;
        for (auto between = it + 1; between != leavingAt; ++between)
            if (Inside(candidate->GetRectangle(), (*between)->GetRectangle())) coveredBetween = true;
        if (!coveredBetween && !IsFormVisible(candidate)) collected.push_back(candidate);
    }
    // Opened only after the search is over, so that neither Open nor the change to mVisibleForms
    // can disturb the walk above.
    for (UIForm* form : collected) AddToVisibleForms(form);
}

// Inserts a form so that mVisibleForms keeps the order of the stack, opens it and returns its
// index; one already visible is left as it is. With A, B, C, D stacked and A, D visible, adding C
// counts A, passes over B and stops at C, so position is 1 and the list becomes A, C, D.
size_t UIManager::AddToVisibleForms(UIForm* form)
{
    auto existing = std::find(mVisibleForms.begin(), mVisibleForms.end(), form);
    if (existing != mVisibleForms.end()) return static_cast<size_t>(existing - mVisibleForms.begin());
    size_t position = 0;
    for (UIForm* stacked : mFormStack) {
        if (stacked == form) break;
        if (position < mVisibleForms.size() && mVisibleForms[position] == stacked) ++position;
    }
    mVisibleForms.insert(mVisibleForms.begin() + static_cast<std::ptrdiff_t>(position), form);
    form->Open();
    return position;
}

// Rebuilds the clip rectangles from nothing, so it must follow each change to the visible forms or
// their rectangles. Each form is clipped by all those above it: of three, the lowest gets two
// rectangles, the middle one gets one and the top none. An open popup of the current form also
// clips the others.
void UIManager::ResetClippedForms()
{
    for (size_t i = 0; i < mVisibleForms.size(); ++i) {
        mVisibleForms[i]->ClearAllClipRectangles();
        for (size_t j = i + 1; j < mVisibleForms.size(); ++j) mVisibleForms[i]->AddClipRectangle(mVisibleForms[j]->GetRectangle());
    }
    UIForm* current = GetCurrentForm();
    if (current != nullptr && current->GetPopup() != nullptr) {
        for (UIForm* form : mVisibleForms)
            if (form != current) form->AddClipRectangle(current->GetPopup()->GetRectangle());
    }
}

// Marks an area for redrawing, starting from the given form. An area within the current form
// touches that form alone. One that reaches past its edge, such as 90 to 110 on a form ending at
// 100, goes to all visible forms. For another form, it and those above it each get just the part
// that overlaps them; a form that isn't visible gets nothing.
void UIManager::AddDirtyRectangle(const GERectangle& rectangle, UIForm* form)
{
    if (mFormStack.empty() || form == nullptr) return;
    if (form == GetCurrentForm()) {
        if (Inside(rectangle, form->GetRectangle())) {
            form->AddDirtyRectangle(rectangle, nullptr);
            return;
        }
        for (UIForm* visible : mVisibleForms) {
            visible->AddDirtyRectangle(rectangle, nullptr);
            visible->RedrawIntersectControls(rectangle, nullptr);
        }
        return;
    }
    auto at = std::find(mVisibleForms.begin(), mVisibleForms.end(), form);
    for (; at != mVisibleForms.end(); ++at) {
        GERectangle part;
        if (!(*at)->GetRectangle().And(rectangle, part)) continue;
        (*at)->AddDirtyRectangle(part, nullptr);
        (*at)->RedrawIntersectControls(part, nullptr);
    }
}

void UIManager::RedrawAll()
{
    Lock lock(mCriticalSection);
    mRedrawAll = true;
}

void UIManager::RelayoutAllForms()
{
    const GERectangle screen(0.0f, 0.0f, static_cast<float>(GetWindowWidth()), static_cast<float>(GetWindowHeight()));
    // The whole stack is laid out, covered forms included, so that their rectangles are right when
    // they are uncovered.
    for (UIForm* form : mFormStack) form->RelayoutForm(screen, false);
    // The old clip rectangles came from the old layout, so they are rebuilt after it.
    ResetClippedForms();
}

// Takes no lock itself, though it changes mDrawList, which the drawing methods read under the draw
// section. The caller has to hold the sections, through LockUIForCopyData and then LockDraw.
long UIManager::CopyData()
{
    // Read once at the start: a request that arrives after the flag was read as clear survives
    // until the next copy.
    const bool redrawAll = mRedrawAll;
    long result = 0;
    if (!mVisibleForms.empty()) mVisibleForms.back()->UpdateTransition();
    mDrawList.clear();
    for (UIForm* form : mVisibleForms) {
        result = form->CopyData();
        mDrawList.push_back(form);
    }
    // The drawing methods use this copy, so opening or closing the window between copies doesn't
    // affect a frame under way.
    mDrawCandidateWindow = mCandidateWindowOpen;
    if (mCandidateWindow != nullptr && (mCandidateWindowOpen || redrawAll)) result = mCandidateWindow->CopyData();
    if (redrawAll) mRedrawAll = false;
    return result;
}

// Draws from the lowest form to the top one. Text that doesn't go through GDI is drawn directly
// after its own form's polygons, so that a higher form can cover it; GDI text waits for DrawTextA.
// The result is that of the last call made.
long UIManager::DrawPolygons()
{
    Lock lock(mDrawCriticalSection);
    long result = 0;
    for (UIForm* form : mDrawList) {
        result = form->DrawPolygons();
        DrawOverFormPolygons(form);
        if (!form->GetUseGDIForText()) result = form->DrawTextA();
    }
    if (mDrawCandidateWindow && mCandidateWindow != nullptr) result = mCandidateWindow->DrawPolygons();
    return result;
}

long UIManager::DrawTextA()
{
    Lock lock(mDrawCriticalSection);
    long result = 0;
    for (UIForm* form : mDrawList)
        if (form->GetUseGDIForText()) result = form->DrawTextA();
    if (mDrawCandidateWindow && mCandidateWindow != nullptr) result = mCandidateWindow->DrawTextA();
    // Comes after the candidate window, so that its text is flushed along with that of the forms.
    if (mDisplay != nullptr) mDisplay->FlushText();
    return result;
}

long UIManager::UpdateUI(const GE2DPoint& mouseLocation)
{
    {
        Lock lock(mCriticalSection);
        // Devices are refreshed before anything reads them, and waiting operations run before
        // input is handled, so input reaches the form that is current after them.
        RefreshInputDevices();
        EnterBoth();
        RunOperationsAfterTransition();
        LeaveBoth();
    }
    UpdateKeyboard();
    const long result = UpdateMouse(mouseLocation);
    // A forced mouse update lasts for one UpdateUI only.
    mForceUpdate = false;
    Lock lock(mCriticalSection);
    while (!mEventsToTrigger.empty()) {
        // The record is copied and taken off the queue before it runs, because the handler may
        // itself queue or remove events. Events it queues are run by this same loop. The reference
        // is dropped only after ProcessEvent has returned.
        const UIMEventToTrigger record = mEventsToTrigger.front();
        mEventsToTrigger.pop_front();
        record.mEvent->ProcessEvent(record.mForm, record.mEntity);
        record.mEvent->Dereference();
    }
    // Stopping comes before starting, so when StartMusic has set both flags the old track ends and
    // the new one begins in the same update.
    if (mStopMusicRequest) {
        ReleaseMusicInstance();
        mStopMusicRequest = false;
    }
    if (mStartMusicRequest) {
        if (mMusicInstance == 0 && mSound != nullptr && mMusicHandle != 0xFFFFFFFFu)
            mMusicInstance = mSound->PlayLooping(mMusicHandle, mMusicVolume);
        mStartMusicRequest = false;
    }
    return result;
}

long UIManager::UpdateKeyboard()
{
    Lock lock(mCriticalSection);
    UIForm* current = GetCurrentForm();
    if (current == nullptr) return 0;
    UIHotKey::UpdatePressedPollAmount();
    return current->UpdateKeyboard();
}

long UIManager::UpdateMouse(const GE2DPoint& location)
{
    Lock lock(mCriticalSection);
    UIForm* current = GetCurrentForm();
    if (current == nullptr) return 0;
    UIMouseDevice* mouse = UIGetMouse();
    const bool news = mouse != nullptr && mouse->GetShouldUpdate();
    // With nothing new from the mouse the form is skipped, unless it has a mouse capture or an
    // update is forced. A capture thus goes on being updated while the mouse is still.
    if (!news && current->GetMouseCaptured() == nullptr && !mForceUpdate) return 0;
    current->UpdateMouseLocation(location);
    return current->UpdateMouse();
}

long UIManager::UpdateTranslatedKey(const char* text, short value)
{
    Lock lock(mCriticalSection);
    UIForm* current = GetCurrentForm();
    // A value of 15 still reaches the form; 16 and above are ignored, as is any key when there is
    // no current form.
    if (current == nullptr || value >= 16) return 0;
    gTranslatedKey = text != nullptr ? text : "";
    return current->UpdateTranslatedKey(gTranslatedKey.c_str(), value);
}

// These objects hold only which input they stand for and look up the device at each use, so they
// can exist before there is a mouse.
const UIMouseInput UIManager::sLMouseButton(UIMouseInput::kLeftButton);
const UIMouseInput UIManager::sRMouseButton(UIMouseInput::kRightButton);
const UIMouseInput UIManager::sMouseWheel(UIMouseInput::kWheel);

// Looks up the entity on each access, so a replaced mouse or a change of handedness takes effect
// at once. Without one it falls back on UIUpInput(), which spares callers a null test.
const UIInputEntity* UIMouseInput::operator->() const
{
    UIInputEntity* e = mWhich == kLeftButton    ? UIManager::GetLMouseButton()
                       : mWhich == kRightButton ? UIManager::GetRMouseButton()
                                                : UIManager::GetMouseWheel();
    return e != nullptr ? e : UIUpInput();
}

void UIManager::ChangeRasterizer(GERasterizer* rasterizer, unsigned long screen)
{
    if (mDisplay != nullptr) mDisplay->SetRasterizer(rasterizer, screen);
    mScreen = static_cast<uint32_t>(screen);
}

GERasterizer* UIManager::GetRasterizer() const { return mDisplay != nullptr ? mDisplay->GetRasterizer() : nullptr; }

// Entity 3 is the main button, or entity 4 when sMouseLeftHanded is set; GetRMouseButton makes the
// opposite choice, so the two never return the same one.
UIInputEntity* UIManager::GetLMouseButton()
{
    UIMouseDevice* mouse = UIGetMouse();
    return mouse != nullptr ? mouse->GetEntity(sMouseLeftHanded ? 4 : 3) : nullptr;
}

UIInputEntity* UIManager::GetRMouseButton()
{
    UIMouseDevice* mouse = UIGetMouse();
    return mouse != nullptr ? mouse->GetEntity(sMouseLeftHanded ? 3 : 4) : nullptr;
}

UIInputEntity* UIManager::GetMouseWheel()
{
    UIMouseDevice* mouse = UIGetMouse();
    return mouse != nullptr ? mouse->GetEntity(2) : nullptr;
}

// Only the direction counts, with the sign reversed: a wheel value of 5 or of 120 gives -1, and
// -120 gives 1.
long UIManager::GetMouseWheelScrollAmount()
{
    UIInputEntity* wheel = GetMouseWheel();
    if (wheel == nullptr) return 0;
    const long value = wheel->GetValue();
    if (value == 0) return 0;
    return value > 0 ? -1 : 1;
}

// Asks the factories in list order and takes the first event one of them makes, so an earlier
// factory wins when two know the same id. Null means none does.
UIEvent* UIManager::CreateFormEvent(unsigned long eventId)
{
    for (FormEventFactory factory : mFormEventFactories) {
        UIEvent* event = factory(this, eventId);
        if (event != nullptr) return event;
    }
    return nullptr;
}

UIEvent* UIManager::CreateControlEvent(UIForm* form, unsigned long eventId)
{
    for (ControlEventFactory factory : mControlEventFactories) {
        UIEvent* event = factory(form, eventId);
        if (event != nullptr) return event;
    }
    return nullptr;
}

// Queues the event for the next UpdateUI. Only the event is referenced; form and entity are plain
// pointers and must outlive the record, or have it taken out first by ProcessAllEventsForForm or
// RemoveAllEventsForForm.
void UIManager::AddEventToTrigger(UIEvent* event, UIForm* form, UIEntity* entity)
{
    if (event == nullptr) return;
    event->Reference();
    mEventsToTrigger.push_back({event, form, entity});
}

// Runs one form's events now and keeps the others in order. From A1, B1, A2 for form A it runs A1
// and A2 and leaves B1. Events for the same form queued by those handlers are run here too, since
// the loop goes on until the queue is empty.
void UIManager::ProcessAllEventsForForm(UIForm* form)
{
    std::deque<UIMEventToTrigger> keep;
    while (!mEventsToTrigger.empty()) {
        const UIMEventToTrigger record = mEventsToTrigger.front();
        mEventsToTrigger.pop_front();
        if (record.mForm == form) {
            record.mEvent->ProcessEvent(record.mForm, record.mEntity);
            record.mEvent->Dereference();
        } else {
            keep.push_back(record);
        }
    }
    // Events queued while these ran stay behind the ones kept.
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) mEventsToTrigger.push_front(*it);
}

// Drops the form's events without running them, giving back the reference each record holds.
void UIManager::RemoveAllEventsForForm(UIForm* form)
{
    std::deque<UIMEventToTrigger> keep;
    for (const UIMEventToTrigger& record : mEventsToTrigger) {
        if (record.mForm == form)
            record.mEvent->Dereference();
        else
            keep.push_back(record);
    }
    mEventsToTrigger.swap(keep);
}

// Each of these calls needs its matching unlock on the same thread. A thread that wants both takes
// this one before LockDraw, the order EnterBoth uses.
void UIManager::LockUIForCopyData() { mCriticalSection->Enter(); }
void UIManager::UnlockUIForCopyData() { mCriticalSection->Leave(); }
bool UIManager::GetDoesMyThreadHaveThisLocked() const { return mCriticalSection->GetDoesMyThreadHaveThisLocked(); }
void UIManager::LockDraw() { mDrawCriticalSection->Enter(); }
void UIManager::UnlockDraw() { mDrawCriticalSection->Leave(); }
bool UIManager::GetDoesMyThreadHoldTheDrawLock() const { return mDrawCriticalSection->GetDoesMyThreadHaveThisLocked(); }

// This and the composition calls below go to whichever form is current when they arrive; without
// one they do nothing, and those with a result return 0.
void UIManager::AddIMEResultString(const UWideString& text)
{
    Lock lock(mCriticalSection);
    if (UIForm* form = GetCurrentForm()) form->AddIMEResultString(text);
}

long UIManager::ChangeIMECompositionString(const UWideString& a, const UWideString& b, unsigned long n)
{
    Lock lock(mCriticalSection);
    UIForm* form = GetCurrentForm();
    return form != nullptr ? form->ChangeIMECompositionString(a, b, n) : 0;
}

long UIManager::CloseIMECompositionString()
{
    Lock lock(mCriticalSection);
    UIForm* form = GetCurrentForm();
    return form != nullptr ? form->CloseIMECompositionString() : 0;
}

long UIManager::OpenIMECompositionString()
{
    Lock lock(mCriticalSection);
    UIForm* form = GetCurrentForm();
    return form != nullptr ? form->OpenIMECompositionString() : 0;
}

// Stores the pointer without taking ownership, unlike CreateIMECandidateWindow.
void UIManager::SetCandidateWindow(CandidateWindow* window) { mCandidateWindow = window; }

// The manager owns the window it makes. A second call destroys the earlier one, so pointers
// returned before it must not be used again.
UIManager::CandidateWindow* UIManager::CreateIMECandidateWindow(UIFont* font)
{
    Lock lock(mCriticalSection);
    mOwnedCandidateWindow = std::make_unique<UIIMECandidate>(this, 0.2f, 0.35f, font);
    mCandidateWindow = mOwnedCandidateWindow.get();
    return mCandidateWindow;
}

long UIManager::OpenIMECandidateWindow()
{
    Lock lock(mCriticalSection);
    UIForm* form = GetCurrentForm();
    UIControl* control = form != nullptr ? form->GetKeyboardCaptured() : nullptr;
    // The window belongs to the control that has the keyboard; without one that accepts IME input,
    // or without a display, nothing opens.
    if (control == nullptr || !control->GetIMEEnabled() || mDisplay == nullptr) return 0;
    // Set even if there is no window object; the drawing code tests for both.
    mCandidateWindowOpen = true;
    // Creating the candidate window is optional.
    if (mCandidateWindow != nullptr) {
        const GERectangle window(0.0f, 0.0f, static_cast<float>(GetWindowWidth()), static_cast<float>(GetWindowHeight()));
        mCandidateWindow->OpenCandidateWindow(window, control->GetRectangle());
    }
    return 0;
}

long UIManager::ChangeIMECandidateWindow(uint32_t style, uint32_t count, const void* list)
{
    Lock lock(mCriticalSection);
    UIForm* form = GetCurrentForm();
    UIControl* control = form != nullptr ? form->GetKeyboardCaptured() : nullptr;
    if (control == nullptr || !control->GetIMEEnabled() || mDisplay == nullptr) return 0;
    // When this style bit is set, a list of one entry or none closes the window. Style 3 with
    // count 1 closes it, as 3 & 2 is not zero; style 3 with count 5, or style 1 with count 1,
    // keeps it open.
    if ((style & 2u) != 0 && count <= 1) {
        mCandidateWindowOpen = false;
        return 0;
    }
    mCandidateWindowOpen = true;
    if (mCandidateWindow != nullptr) mCandidateWindow->SetCandidateList(list, control->GetRectangle().GetLeft());
    return 0;
}

long UIManager::CloseIMECandidateWindow()
{
    if (mCandidateWindow != nullptr) mCandidateWindow->CloseCandidateWindow();
    mCandidateWindowOpen = false;
    return 0;
}

// Stops what is playing but keeps the loaded sound. An instance of 0 means that nothing is
// playing, so repeated calls do nothing.
void UIManager::ReleaseMusicInstance()
{
    if (mMusicInstance != 0 && mSound != nullptr) mSound->Stop(mMusicInstance);
    mMusicInstance = 0;
}

void UIManager::StartMusic(const UWideString& name)
{
    if (mSound == nullptr) return;
    UWideString lower(name);
    lower.ToLower();
    // Names are compared in lower case, so asking for "Theme" while "THEME" is loaded lets it play
    // on without a restart.
    if (lower == mMusicName) return;
    mStopMusicRequest = true;
    if (mMusicHandle != 0xFFFFFFFFu) {
        // The instance has to stop before its sound is unloaded. A handle of 0xFFFFFFFF stands for
        // no sound loaded.
        ReleaseMusicInstance();
        mSound->Unload(mMusicHandle);
        mMusicHandle = 0xFFFFFFFFu;
        mMusicName = "";
    }
    mMusicHandle = mSound->Load(name);
    // Playback itself begins in UpdateUI. After a failed load the name is not recorded, so asking
    // for the same track again tries to load it again.
    if (mMusicHandle != 0xFFFFFFFFu) {
        mMusicName = lower;
        mStartMusicRequest = true;
    }
}

void UIManager::StopMusic()
{
    ReleaseMusicInstance();
    if (mMusicHandle != 0xFFFFFFFFu) {
        if (mSound != nullptr) mSound->Unload(mMusicHandle);
        mMusicHandle = 0xFFFFFFFFu;
        mMusicName = "";
        mStopMusicRequest = true;
    }
}

void UIManager::SetMusicVolume(float volume)
{
    // Remembered even when nothing is playing, since UpdateUI passes it to PlayLooping when the
    // next track starts.
    mMusicVolume = volume;
    if (mMusicInstance != 0 && mSound != nullptr) mSound->SetVolume(mMusicInstance, volume);
}

UIBackground* UIManager::CreateBackground(const UIBackgroundTable* record, UIForm* form)
{
    if (record == nullptr) return nullptr;
    std::string error;
    UIBackground* background = UICreateTableBackground(*record, form, error);
    // A null result with no error text means the table code had nothing to offer, so the program's
    // own kinds are tried. With an error text they are not, and the message is reported.
    if (background == nullptr && error.empty()) background = CreateUserDefinedBackground(*record, form);
    if (background == nullptr && !error.empty()) ESReportMessage("%s", error.c_str());
    return background;
}

void UIManager::CreateBackgroundsForForm(UIForm* form)
{
    if (form == nullptr) return;
    for (unsigned long i = 0; i < UIBackgroundTable::GetArraySize(); ++i) {
        const UIBackgroundTable* record = UIBackgroundTable::GetUIBackgroundTable(i);
        // Records with form id 1 are passed over, even for a form whose own id is 1.
        if (record == nullptr || record->GetFormID() == 1 || record->GetFormID() != form->GetFormID()) continue;
        UIBackground* background = CreateBackground(record, form);
        if (background == nullptr) continue;
        // These settings are applied before the form receives the background.
        background->SetIsNotAffectedByTransition(record->GetIsNotAffectedByTransition());
        background->SetStringTableID(record->GetStringTableID());
        form->AddBackground(background);
    }
}

void UIManager::CreateBackgrounds()
{
    for (UIForm* form : mForms) CreateBackgroundsForForm(form);
}

// Gives the cell of a control picture within the control texture. Entry 0 runs from 84, 126 to
// 126, 168, a square of 42 pixels; the last four are 41 wide. Adding or moving an enum value means
// changing the table in the same place.
GERectangle UIManager::GetControlBitmapRect(ControlBitmap which)
{
    // left, top, right, bottom in texture pixels, in the order of the enum.
    static const float kCells[kControlBitmapCount][4] = {
        {84, 126, 126, 168}, {126, 126, 168, 168}, {210, 42, 252, 84}, {168, 42, 210, 84}, {126, 84, 168, 126},
        {84, 84, 126, 126},  {0, 84, 42, 126},     {42, 84, 84, 126},  {84, 42, 126, 84},  {126, 42, 168, 84},
        {168, 84, 210, 126}, {84, 0, 126, 42},     {126, 0, 168, 42},  {0, 0, 42, 42},     {42, 0, 84, 42},
        {0, 126, 42, 168},   {42, 126, 84, 168},   {0, 42, 41, 83},    {42, 42, 83, 83},   {168, 0, 209, 41},
        {210, 0, 251, 41}};
    // The count itself is not a picture; from there on the index would read past the table, so an
    // empty-handed default rectangle is returned.
    if (which >= kControlBitmapCount) return GERectangle();
    const float* c = kCells[which];
    return GERectangle(c[0], c[1], c[2], c[3]);
}
