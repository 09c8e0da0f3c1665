#include "halvenmoor/hud/ZVUIFMainGame.h"

#include <cmath>

#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFormRecord.h"
#include "corvane/ui/UIInput.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

bool gMouseLookActive = false;
bool gAirportShiftLatch = false;
bool gRallyShiftLatch = false;

namespace {

// Keys of the cinematic mode (scan codes).
constexpr unsigned long kKeyEscape = 1;
constexpr unsigned long kKeyF1 = 59;
constexpr unsigned long kKeyF8 = 66;
constexpr unsigned long kKeyPause = 197;
// The toolkit mouse's middle button.
constexpr unsigned long kMiddleButton = 5;

bool Held(const UIInputEntity* e) { return e != nullptr && e->GetValue() != 0; }
bool JustPressed(const UIInputEntity* e) { return e != nullptr && e->JustPressed(); }
bool JustDoublePressed(const UIInputEntity* e) { return e != nullptr && e->JustDoublePressed(); }

UIInputEntity* MiddleButton()
{
    UIMouseDevice* mouse = UIGetMouse();
    return mouse != nullptr ? mouse->GetEntity(kMiddleButton) : nullptr;
}

template <class F, class... A>
void Call(const F& f, A&&... args)
{
    if (f) f(std::forward<A>(args)...);
}

GERectangle Fraction(const GERectangle& form, float left, float right, float top, float bottom)
{
    UILayoutUtility layout;
    // Type 4: a fraction of the parent.
    layout.SetLeft(4, left);
    layout.SetRight(4, right);
    layout.SetTop(4, top);
    layout.SetBottom(4, bottom);
    GERectangle r;
    layout.CalculateRectangle(form, r, false);
    // Whole pixels (the layout rounds); the right and bottom edges then
    // reach one pixel further.
    return GERectangle(r.GetLeft(), r.GetTop(), r.GetRight() + 1.0f, r.GetBottom() + 1.0f);
}

} // namespace

ZVUIFMainGame::ZVUIFMainGame(ZVUIManager& manager, const UIDbDataForms& row)
    : UIForm(row.mControlCount, row.GetEffectiveGroupCount(), &manager, row.mFormId, false)
{
    ApplyFormRecord(row);
    Construct();
}

ZVUIFMainGame::ZVUIFMainGame(UIManager* manager, unsigned long controlCount, unsigned long groupCount)
    : UIForm(controlCount, groupCount, manager, kzvMainGameFormID, false)
{
    Construct();
}

void ZVUIFMainGame::Construct()
{
    mSlowPoll = std::make_unique<TMPoll>(200, 0, true);
    for (unsigned long g : {0ul, 1ul})
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Enable();
    for (unsigned long g : {9ul, 8ul, 11ul})
        if (UIEntityGroup* group = GetEntityGroup(g)) group->Disable();
    mMouseHandlers.fill(&ZVUIFMainGame::NoMouse);
    mKeyboardHandlers.fill(&ZVUIFMainGame::NoKeys);
    mMouseHandlers[kzvModeNormal] = &ZVUIFMainGame::NormalMouse;
    mMouseHandlers[kzvModeTrackUnit] = &ZVUIFMainGame::TrackUnitMouse;
    mMouseHandlers[kzvModeCinematic] = &ZVUIFMainGame::NoMouse;
    mKeyboardHandlers[kzvModeCinematic] = &ZVUIFMainGame::CinematicKeys;
}

ZVUIFMainGame::~ZVUIFMainGame()
{
    if (mPanels) mPanels->Close();
    auto* manager = dynamic_cast<ZVUIManager*>(GetManager());
    if (manager != nullptr && manager->mInGameForm == this) manager->mInGameForm = nullptr;
}

void ZVUIFMainGame::SetModeMouseHandler(uint32_t mode, MouseHandler handler)
{
    if (mode < kzvMainGameModeCount && handler != nullptr) mMouseHandlers[mode] = handler;
}

void ZVUIFMainGame::SetModeKeyboardHandler(uint32_t mode, KeyboardHandler handler)
{
    if (mode < kzvMainGameModeCount && handler != nullptr) mKeyboardHandlers[mode] = handler;
}

void ZVUIFMainGame::SetMode(uint32_t mode)
{
    Call(mHooks.processPendingDeletions);
    if (UIManager* manager = GetManager()) manager->ForceUIUpdate();
    Call(mHooks.postInvalidate);
    LeaveModeObject(mMode);
    const bool cinematic = mHooks.cinematic && mHooks.cinematic();
    mMode = cinematic ? static_cast<uint32_t>(kzvModeCinematic) : (mode < kzvMainGameModeCount ? mode : 0u);
}

void ZVUIFMainGame::SetMessageText(const UWideString& text, uint32_t line)
{
    if (line >= kzvErrorLineCount) return;
    std::lock_guard<std::mutex> lock(mErrorLock);
    mErrorLines[line] = text;
    mErrorLinesDirty = true;
}

UWideString ZVUIFMainGame::GetMessageText(uint32_t line) const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return line < kzvErrorLineCount ? mErrorLines[line] : UWideString();
}

void ZVUIFMainGame::ComputeHudLayout()
{
    const GERectangle& form = GetRectangle();
    mCornerPanelRect = Fraction(form, 0.79375f, 1.0f, 0.7616667f, 1.0f);
    mTopBarRect = Fraction(form, 0.34f, 0.66f, 0.0f, 0.0333333f);
    mBottomPanelRect = Fraction(form, 0.0f, 0.20625f, 0.7616667f, 1.0f);
    const float width = form.GetRight() - form.GetLeft() + 1.0f;
    const float height = form.GetBottom() - form.GetTop() + 1.0f;
    const float panelsTop = mBottomPanelRect.GetTop();
    mWorldTextClipRects.clear();
    mWorldTextClipRects.emplace_back(0.0f, mTopBarRect.GetBottom(), width, panelsTop);
    mWorldTextClipRects.emplace_back(mBottomPanelRect.GetRight(), panelsTop, mCornerPanelRect.GetLeft(), height);
    mWorldTextClipRects.emplace_back(0.0f, mTopBarRect.GetTop(), mTopBarRect.GetLeft(), mTopBarRect.GetBottom());
    mWorldTextClipRects.emplace_back(mTopBarRect.GetRight(), mTopBarRect.GetTop(), width, mTopBarRect.GetBottom());
}

bool ZVUIFMainGame::IsInWorldView(const GE2DPoint& point) const
{
    const GERectangle& window = mHasGameWindowRect ? mGameWindowRect : GetRectangle();
    if (!window.Contains(point)) return false;
    if (mCornerPanelRect.Contains(point) || mTopBarRect.Contains(point)) return false;
    if (mBottomPanelRect.Contains(point))
        return !(mHooks.localPlayerHasSelection && mHooks.localPlayerHasSelection());
    return true;
}

void ZVUIFMainGame::Activate()
{
    Call(mHooks.lockMouseMovement, false);
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    UIForm::Activate();
    mPointerFixed = false;
    mInvalid = true;
    mForceHoverPick = true;
}

void ZVUIFMainGame::Deactivate()
{
    Call(mHooks.lockMouseMovement, false);
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    mPointerFixed = true;
    SetMode(kzvModeNormal);
    UIForm::Deactivate();
}

void ZVUIFMainGame::OpenAfterTransition()
{
    UIForm::OpenAfterTransition();
    if (mPanels) mPanels->Initialize();
    ComputeHudLayout();
}

void ZVUIFMainGame::Close()
{
    if (mPanels) mPanels->Close();
    UIForm::Close();
}

long ZVUIFMainGame::CopyData()
{
    Call(mHooks.scrollAtEdge);
    // A scenario decision opens form 37: the form is pushed by the
    // user-interface thread, never here on the graphics thread.
    if (mHooks.hasPendingDecision && mHooks.hasPendingDecision() && GetManager() != nullptr &&
        GetManager()->GetCurrentForm() == this)
        Call(mHooks.postPushForm, 37ul);
    {
        std::lock_guard<std::mutex> lock(mErrorLock);
        if (mErrorLinesDirty) {
            for (uint32_t i = 0; i < kzvErrorLineCount; ++i) Call(mHooks.showErrorLine, i, mErrorLines[i]);
            mErrorLinesDirty = false;
        }
    }
    if (UIManager* manager = GetManager()) manager->RedrawAll();
    const uint32_t beats = mSlowPoll ? mSlowPoll->Poll() : 0;
    if (beats > 0) mSlowTicks += beats;
    if (mInvalid) {
        if (mPanels) {
            mPanels->RequestRebuild();
            mPanels->Update();
            mPanels->RefreshPanels();
        }
        mInvalid = false;
    } else if (mPanels && (mPanels->GetSelectionChanged() || beats > 0)) {
        mPanels->Update();
        mPanels->RefreshPanels();
    }
    PlaceGhosts();
    return UIForm::CopyData();
}

// Mouse and keyboard dispatch.

long ZVUIFMainGame::UpdateMouse()
{
    if (mMode == kzvModeCinematic) return 0;
    const bool capturedBefore = GetMouseCaptured() != nullptr;
    long result = UIForm::UpdateMouse();
    if (!capturedBefore && GetMouseCaptured() == nullptr && mMode < kzvMainGameModeCount)
        result = mMouseHandlers[mMode](GetMouseLocation(), *this);

    const UIInputEntity* left = UIManager::GetLMouseButton();
    const UIInputEntity* right = UIManager::GetRMouseButton();
    if (JustPressed(left) || JustPressed(right)) {
        const UIControl* captured = GetMouseCaptured();
        const unsigned long id = captured != nullptr ? captured->GetId() : 0;
        if (!(captured != nullptr && id >= 348 && id <= 380) && mPanels) mPanels->LeavePendingState();
        if (!(captured != nullptr && id == 307)) {
            UIEntityGroup* group = GetEntityGroup(10);
            if (group != nullptr && group->GetIsEnabled()) group->Disable();
        }
    }

    const UIInputEntity* middle = MiddleButton();
    if ((Held(left) && Held(right)) || Held(middle)) {
        MouseLook();
    } else if (gMouseLookActive) {
        gMouseLookActive = false;
        Call(mHooks.lockMouseMovement, false);
        if (UIManager* manager = GetManager()) manager->RedrawAll();
    }
    if ((JustDoublePressed(left) && JustDoublePressed(right)) || JustDoublePressed(middle))
        Call(mHooks.returnToHomeRotation);
    if (!mPointerFixed) Call(mHooks.updateHoverPointer);
    if (mHoverHelpDirty) {
        mHoverHelpDirty = false;
        Call(mHooks.updateHoverHelp);
    }
    return result;
}

void ZVUIFMainGame::MouseLook()
{
    if (UIControl* keyboard = GetKeyboardCaptured()) keyboard->ReleaseCapturedKeyboard();
    if (UIControl* mouse = GetMouseCaptured()) {
        mouse->ReleaseCapturedMouse();
        mouse->ReleasedMouse();
    }
    if (mMode != kzvModeNormal) {
        SetMode(kzvModeNormal);
        Call(mHooks.setMousePointer, 0u, 1.0f);
    }
    Call(mHooks.setFullScreenView);
    Call(mHooks.mouseLookCamera);
    if (!gMouseLookActive) {
        gMouseLookActive = true;
        Call(mHooks.lockMouseMovement, true);
    }
}

long ZVUIFMainGame::UpdateKeyboard()
{
    const KeyboardHandler handler = mMode < kzvMainGameModeCount ? mKeyboardHandlers[mMode] : &NoKeys;
    if (handler(*this)) return 0;
    return UIForm::UpdateKeyboard();
}

void ZVUIFMainGame::StartBandAt(const GE2DPoint& mouse)
{
    if (auto* band = dynamic_cast<ZVUIWorldViewInput*>(GetControl(kzvMainGameSelectUnitsControl)))
        band->BeginAt(mouse);
}

long ZVUIFMainGame::NormalMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (form.GetMouseCaptured() != nullptr) return 0;
    const UIInputEntity* left = UIManager::GetLMouseButton();
    const UIInputEntity* right = UIManager::GetRMouseButton();
    if (JustPressed(left)) {
        if (UIEntityGroup* group = form.GetEntityGroup(1)) group->Enable();
        if (form.IsInWorldView(mouse)) form.StartBandAt(mouse);
    } else if (!Held(left) && JustPressed(right)) {
        if (UIEntityGroup* group = form.GetEntityGroup(1)) group->Enable();
        if (form.IsInWorldView(mouse)) {
            if (auto* command = dynamic_cast<ZVUIWorldViewInput*>(form.GetControl(kzvMainGameCommandUnitsControl)))
                command->BeginAt(mouse);
        }
    }
    return 0;
}

long ZVUIFMainGame::TrackUnitMouse(const GE2DPoint& mouse, ZVUIFMainGame& form)
{
    if (form.GetMouseCaptured() != nullptr) return 0;
    if (JustPressed(UIManager::GetLMouseButton())) {
        Call(form.mHooks.stopTrackingUnit);
        if (form.IsInWorldView(mouse)) form.StartBandAt(mouse);
    }
    return 0;
}

void ZVUIFMainGame::LeaveModeObject(uint32_t) {}

void ZVUIFMainGame::PlaceGhosts() {}

long ZVUIFMainGame::NoMouse(const GE2DPoint&, ZVUIFMainGame&) { return 0; }

bool ZVUIFMainGame::NoKeys(ZVUIFMainGame&) { return false; }

bool ZVUIFMainGame::CinematicKeys(ZVUIFMainGame& form)
{
    UIKeyboardDevice* keyboard = UIGetKeyboard();
    if (keyboard == nullptr) return true;
    const UIInputEntity* end = keyboard->GetEntity(kKeyEscape);
    if (end == nullptr) end = keyboard->GetEntity(kKeyF1);
    if (Held(end) && JustPressed(end) && !(form.mHooks.endCinematicBlocked && form.mHooks.endCinematicBlocked())) {
        Call(form.mHooks.endCinematic);
        return true;
    }
    if (JustPressed(keyboard->GetEntity(kKeyPause)) && (!form.mHooks.pauseAllowed || form.mHooks.pauseAllowed())) {
        Call(form.mHooks.pauseGame);
        return true;
    }
    if (JustPressed(keyboard->GetEntity(kKeyF8))) Call(form.mHooks.synchronousRequest);
    return true;
}

void ZVEnterMainGameCatalogueRows()
{
    ZVEnterFormKind(kzvMainGameFormKind, [](ZVUIManager& manager, const UIDbDataForms& row) -> UIForm* {
        auto* form = new ZVUIFMainGame(manager, row);
        manager.mInGameForm = form;
        return form;
    });
}
