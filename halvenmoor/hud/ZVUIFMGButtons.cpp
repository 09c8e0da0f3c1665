/*
 * Builds and draws HUD buttons whose pictures come from shared ZVButtonObjectMedia entries, along
 * with an attribute display, an error list and a tribute event. A button loads its entry's
 * textures when the entry is set and unloads them when it is replaced, released or destroyed.
 * CopyData takes the game's state into fields, and the draw methods then work from those fields,
 * so a change shows after the next CopyData. ZVUIFMGActionButton adds the choice of when a command
 * is disabled and a right click that toggles auto-cast. The last function registers makers that
 * build these controls from table rows.
 */
#include "halvenmoor/hud/ZVUIFMGButtons.h"

#include <cmath>
#include <cstdio>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

// The new bitmap is referenced before the old one is released, so passing the bitmap already held
// cannot drop its last reference. Null just empties the place.
void Hold(GEBitmap*& place, GEBitmap* bitmap)
{
    if (bitmap != nullptr) bitmap->Reference();
    if (place != nullptr) place->Dereference();
    place = bitmap;
}

// A bitmap of the row's image entry with its texture cleared (the frame's
// textures come from the button entry), or an empty one.
GEBitmap* FrameBitmap(GEBitmap* made)
{
    // The result is never null, which lets the constructor use it and drop its own reference
    // without a test.
    if (made == nullptr) return new GEBitmap();
    made->SetTexture(nullptr);
    return made;
}

// The whole texture, doubled when it was loaded at reduced detail.
GERectangle WholeTexture(const GETexture& texture)
{
    float w = static_cast<float>(texture.GetWidth()), h = static_cast<float>(texture.GetHeight());
    // A texture reporting 128 by 128 with dropped mip levels is treated as 256 by 256, so the
    // stretch is worked out from its full-detail size.
    if (texture.GetNumMipLevelsToDrop() != 0) {
        w *= 2.0f;
        h *= 2.0f;
    }
    return GERectangle(0.0f, 0.0f, w, h);
}

void Stretch(GEBitmap* bitmap, GETexture* texture, const GERectangle& over)
{
    if (bitmap == nullptr) return;
    bitmap->SetTexture(texture);
    // A null texture still replaces the old one, which leaves the bitmap with nothing to draw;
    // DrawOverlay and DrawPolygons test for that.
    if (texture == nullptr) return;
    bitmap->ComputeStretchedCoordsAndScale(over, over, WholeTexture(*texture));
}

ZVCommandEventMaker sCommandEventMaker = nullptr;

// These are the classes for which DecideDisabled has a charge of its own under command 6. A class
// added here also needs a case there, or its required charge is 0.
bool InList(int32_t classId) { return classId == 779 || classId == 797 || classId == 1561; }

} // namespace

// Tells whether the panel's group was enabled before the call. A missing form or group counts as
// closed, and the background is hidden without affecting the answer.
bool ZVClosePopupPanel(UIForm* form, const ZVPopupPanel& panel)
{
    if (form == nullptr) return false;
    bool wasOpen = false;
    if (UIEntityGroup* group = form->GetEntityGroup(panel.mGroup)) {
        wasOpen = group->GetIsEnabled();
        group->Disable();
    }
    if (UIBackground* background = form->GetBackgroundByID(panel.mBackground)) background->SetVisibility(false);
    return wasOpen;
}

bool ZVCloseAllPopupPanels(UIForm* form)
{
    bool wasOpen = ZVClosePopupPanel(form, kzvBehaviourPanel);
    // The call stands to the left of the || so that it still runs when an earlier panel was open;
    // the other way round, short-circuiting would leave later panels on screen.
    wasOpen = ZVClosePopupPanel(form, kzvFormationPanel) || wasOpen;
    wasOpen = ZVClosePopupPanel(form, kzvTributePanel) || wasOpen;
    return wasOpen;
}

void ZVSetCommandEventMaker(ZVCommandEventMaker maker) { sCommandEventMaker = maker; }

// Gives null until a maker is set. The maker must hand over a reference, because SetCommand
// releases one after attaching the event.
UIEvent* ZVMakeCommandEvent(uint32_t commandCode, int32_t technologyId)
{
    return sCommandEventMaker != nullptr ? sCommandEventMaker(commandCode, technologyId) : nullptr;
}

// ====================================================================== ZVUIFMGButtonObjectButton

ZVUIFMGButtonObjectButton::ZVUIFMGButtonObjectButton(UIManager* manager, const GERectangle& rectangle,
                                                     UIControlsTable& row)
    : UIButton(static_cast<unsigned long>(row.GetID()), nullptr, nullptr, nullptr, rectangle,
               manager != nullptr ? manager->GetFormByID(static_cast<unsigned long>(row.GetFormID())) : nullptr,
               static_cast<unsigned long>(row.GetFormIndex()), 0, 0, 0, false)
{
    GEBitmap* normal = FrameBitmap(row.CreateNormalBitmap(manager, rectangle));
    GEBitmap* pressed = FrameBitmap(row.CreatePressedBitmap(manager, rectangle));
    SetNormalBitmap(normal);
    SetPressedBitmap(pressed);
    // The button keeps its own references through the setters, so the ones from creation are given
    // up here.
    normal->Dereference();
    pressed->Dereference();
    // Must come before SetupGEText, since this creates the mBuildQueue text that the row then
    // styles.
    MakeOverlays(row.GetFont());
    row.SetupGEText(mBuildQueue.get());
}

ZVUIFMGButtonObjectButton::ZVUIFMGButtonObjectButton(unsigned long id, const GERectangle& rectangle, UIForm* form,
                                                     unsigned long index, UIFont* font)
    : UIButton(id, nullptr, nullptr, nullptr, rectangle, form, index, 0, 0, 0, false)
{
    GEBitmap* normal = new GEBitmap();
    GEBitmap* pressed = new GEBitmap();
    SetNormalBitmap(normal);
    SetPressedBitmap(pressed);
    normal->Dereference();
    pressed->Dereference();
    MakeOverlays(font);
}

void ZVUIFMGButtonObjectButton::MakeOverlays(UIFont* font)
{
    const GE2DPoint corner(mRectangle.GetLeft(), mRectangle.GetTop());
    // The pointers are overwritten without releasing what they held, so this may run only once per
    // button, from a constructor. The bitmaps start empty: the icon is filled by CopyData and the
    // others by LoadButtonTextures.
    for (GEBitmap** b : {&mDitherBitmap, &mEmbargoBitmap, &mAutocastBitmap, &mIconBitmap}) {
        *b = new GEBitmap();
        (*b)->SetLocation(corner);
    }
    mBuildQueue = std::make_unique<UIStyledText>(font);
    // SetLocation repeats this offset of 3 across and 1 down; change both together or the count
    // jumps when the button moves.
    mBuildQueue->SetLocation(GE2DPoint(mRectangle.GetLeft() + 3.0f, mRectangle.GetTop() + 1.0f));
}

ZVUIFMGButtonObjectButton::~ZVUIFMGButtonObjectButton()
{
    // Balances the LoadTextures call made when the entry was set. The entry itself is not owned
    // and is not deleted.
    if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
    mButtonObject = nullptr;
    for (GEBitmap** b : {&mDitherBitmap, &mEmbargoBitmap, &mAutocastBitmap, &mIconBitmap}) Hold(*b, nullptr);
}

void ZVUIFMGButtonObjectButton::SetButtonObject(ZVButtonObjectMedia* entry)
{
    // Setting the entry already shown does nothing, which keeps loads and unloads paired and
    // avoids a needless redraw.
    if (entry == mButtonObject) return;
    if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
    mButtonObject = entry;
    if (mButtonObject != nullptr) LoadButtonTextures();
    SetDirty(true);
}

// Unlike SetButtonObject(nullptr), this also clears the disabled state and marks the button dirty
// even when it had no entry.
void ZVUIFMGButtonObjectButton::ReleaseButtonObject()
{
    if (mButtonObject != nullptr) mButtonObject->UnloadTextures();
    mButtonObject = nullptr;
    mIsDisabled = false;
    SetDirty(true);
}

void ZVUIFMGButtonObjectButton::LoadButtonTextures()
{
    if (mButtonObject == nullptr) return;
    mButtonObject->LoadTextures();
    Stretch(mNormalBitmap, mButtonObject->GetTexture(ZVButtonObjectMedia::kUp), mRectangle);
    Stretch(mPressedBitmap, mButtonObject->GetTexture(ZVButtonObjectMedia::kDown), mRectangle);
    Stretch(mDitherBitmap, mButtonObject->GetTexture(ZVButtonObjectMedia::kDithered), mRectangle);
    Stretch(mEmbargoBitmap, mButtonObject->GetTexture(ZVButtonObjectMedia::kEmbargo), mRectangle);
    if (GETexture* autoCast = mButtonObject->GetTexture(ZVButtonObjectMedia::kAutoCast))
        Stretch(mAutocastBitmap, autoCast, mRectangle);
}

long ZVUIFMGButtonObjectButton::CopyData()
{
    // A count of zero or less hides the number. The largest 32-bit count has ten digits, so the
    // buffer has room to spare.
    if (mQueueCount > 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(mQueueCount));
        mBuildQueue->SetText(UWideString(digits));
        mShowQueueCount = true;
    } else {
        mShowQueueCount = false;
    }
    if (mButtonObject != nullptr) {
        // The pressed icon shows one texel over.
        if (GetCurrentBitmap() == mPressedBitmap && mButtonState == kPressed)
            ZVButtonObjectMedia::SetupIconBitmapInset(*mButtonObject, *mIconBitmap, mRectangle);
        else
            ZVButtonObjectMedia::SetupIconBitmap(*mButtonObject, *mIconBitmap, mRectangle);
        mShowIcon = true;
        // Decides whether DrawPolygons keeps the current blending for the icon or switches it for
        // that one draw.
        mIconBlended = ZVButtonObjectMedia::GetBorderFlag(*mButtonObject);
    } else {
        mShowIcon = false;
    }
    // Both marks are cleared on each copy, so a derived class has to set them after calling this
    // method, as ZVUIFMGActionButton does for auto-cast.
    mShowEmbargo = false;
    mShowAutocast = false;
    return UIButton::CopyData();
}

void ZVUIFMGButtonObjectButton::DrawOverlay(GEBitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->GetTexture() == nullptr || mForm == nullptr) return;
    // The overlays are placed at each draw, which is why SetLocation doesn't move them.
    bitmap->SetLocation(GE2DPoint(mCopiedDrawRectangle.GetLeft(), mCopiedDrawRectangle.GetTop()));
    mForm->Draw(*bitmap, !mIsNotAffectedByTransition);
}

// Draws from back to front: the icon, the dither for a disabled button, the embargo and auto-cast
// marks, and last whatever UIButton draws itself.
long ZVUIFMGButtonObjectButton::DrawPolygons()
{
    if (mForm != nullptr && mShowIcon && mIconBitmap->GetTexture() != nullptr) {
        mIconBitmap->SetColor(GEColor(1.0f, 1.0f, 1.0f));
        GERasterizer* rasterizer = GetRasterizer();
        const unsigned long screen = GetScreenIndex();
        unsigned long source = 1, destination = 0;
        const bool opaque = !mIconBlended && rasterizer != nullptr;
        if (opaque) {
            // The rasterizer's blending is shared with later drawing, so the current pair is saved
            // here and put back right after the icon.
            rasterizer->GetBlending(source, destination, screen);
            rasterizer->SetBlending(1, 0, screen);
        }
        mForm->Draw(*mIconBitmap, !mIsNotAffectedByTransition);
        if (opaque) rasterizer->SetBlending(source, destination, screen);
    }
    if (mIsDisabled) DrawOverlay(mDitherBitmap);
    if (mShowEmbargo) DrawOverlay(mEmbargoBitmap);
    if (mShowAutocast) DrawOverlay(mAutocastBitmap);
    return UIButton::DrawPolygons();
}

long ZVUIFMGButtonObjectButton::DrawTextA()
{
    // Clipped to the button, so a long count can't run over its neighbours.
    if (mShowQueueCount && mForm != nullptr) mForm->DrawClippedText(mRectangle, *mBuildQueue, this);
    return UIButton::DrawTextA();
}

void ZVUIFMGButtonObjectButton::SetLocation(const GE2DPoint& location)
{
    mBuildQueue->SetLocation(GE2DPoint(location.GetX() + 3.0f, location.GetY() + 1.0f));
    mIconBitmap->SetLocation(location);
    UIButton::SetLocation(location);
}

void ZVUIFMGButtonObjectButton::ButtonUp()
{
    // Panels close before the base class handles the release, so one opened by that handling isn't
    // shut again by this call. The HUD is invalidated only if something was really open.
    if (ZVCloseAllPopupPanels(mForm)) ZVHUDInvalidate(mForm);
    UIButton::ButtonUp();
}

// ====================================================================== ZVUIFMGActionButton

bool ZVUIFMGActionButton::DecideDisabled(int32_t recordKind, uint32_t commandCode, int32_t technologyId,
                                         const ZVHUDCommandView& view, bool previous)
{
    // The answer is true for disabled. Records of kind 8 stay enabled whatever the command or
    // selection.
    if (recordKind == 8) return false;
    bool chargeTest = false;
    switch (commandCode) {
    case 20:
    case 41:
    case 57:
    case 58: chargeTest = true; break;
    case 6: {
        // With nothing selected, command 6 stays enabled, whereas the other charge commands keep
        // their previous state further down.
        if (!view.mHasSelection) return false;
        const auto& classes = view.mAttackGroundClasses;
        bool any = false, all = true;
        for (int32_t c : classes) {
            any = any || InList(c);
            all = all && InList(c);
        }
        // Technologies 1502 to 1504 need one listed class, others need all of them. For classes
        // 779 and 500, technology 1503 goes on to the charge test, while 1400 is enabled at once.
        // With no classes, any is false and all is true.
        chargeTest = technologyId >= 1502 && technologyId <= 1504 ? any : all;
        if (!chargeTest) return false;
        break;
    }
    // A negative value means no answer, so the button keeps its state; 0 disables it and a
    // positive value enables it.
    case 19: return view.mReplantOffererComplete < 0 ? previous : view.mReplantOffererComplete == 0;
    case 33: return view.mFlagShipCount != 0;
    default: return false;
    }
    if (!chargeTest) return false;
    if (!view.mHasSelection) return previous;
    // The index is checked before it is used below; without a valid commanding unit the command is
    // disabled.
    if (view.mCommandUnit < 0 || static_cast<size_t>(view.mCommandUnit) >= view.mMembers.size()) return true;
    const ZVHUDCommandMember& commander = view.mMembers[static_cast<size_t>(view.mCommandUnit)];
    float required = view.mRequiredCharge;
    // Command 6 takes its required charge from the commanding unit's class instead of the view's
    // general value.
    if (commandCode == 6) {
        switch (commander.mClassId) {
        case 779: required = view.mCalamity36Charge; break;
        case 797: required = view.mFullCharge; break;
        case 1561: required = view.mCalamity78Charge; break;
        default: required = 0.0f; break;
        }
    }
    // One fit member is enough: it must exist, be complete, share the commander's class and hold
    // at least the required charge. With 50 required and two such members at 30 and 50, the second
    // enables the button, since an equal charge passes.
    for (const ZVHUDCommandMember& m : view.mMembers) {
        if (!m.mExists || !m.mComplete || m.mCharge < required || m.mClassId != commander.mClassId) continue;
        // Under command 57 a member that is already running can't enable the button, however much
        // charge it has.
        if (commandCode == 57 && m.mRunning) continue;
        return false;
    }
    return true;
}

void ZVUIFMGActionButton::SetCommand(int32_t technologyId, uint8_t helpFlag)
{
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(technologyId, technology);
    // Comes before the new values so that the old command's disabled state is cleared;
    // DecideDisabled may return the previous state and would otherwise carry it over to the new
    // command.
    ReleaseButtonObject();
    mTechnologyID = technologyId;
    mCommandType = technology.mCommandCode;
    mRecordKind = technology.mRecordKind;
    mHelpFlag = helpFlag;
    // A technology that doesn't exist or has a negative button index leaves the button without a
    // picture.
    SetButtonObject(technology.mExists && technology.mButtonIndex >= 0
                        ? ZVButtonObjectMedia::Get(static_cast<size_t>(technology.mButtonIndex))
                        : nullptr);
    UIEvent* event = ZVMakeCommandEvent(mCommandType, technologyId);
    SetTriggerEvent(1008, event);
    // Gives up the maker's reference once the event has been attached. With no event, the trigger
    // is set to null, which replaces the one from the previous command.
    if (event != nullptr) event->Dereference();
}

long ZVUIFMGActionButton::CopyData()
{
    ZVHUDCommandView view;
    ZVHUDDescribeCommand(mTechnologyID, mCommandType, view);
    // The old state goes in as well, because some commands keep it when the view has no answer.
    mIsDisabled = DecideDisabled(mRecordKind, mCommandType, mTechnologyID, view, mIsDisabled);
    const long result = ZVUIFMGButtonObjectButton::CopyData();
    // Has to follow the base call, which clears the mark. A disabled button doesn't show auto-cast
    // even when it is on.
    if (!mIsDisabled && view.mAutoCastOn) mShowAutocast = true;
    return result;
}

long ZVUIFMGActionButton::MouseRButtonDown()
{
    // Capturing the mouse brings the release to this button even if the pointer has left it, so
    // the pressed look can be undone.
    CaptureMouse();
    UIButton::ButtonDown();
    return 0;
}

long ZVUIFMGActionButton::MouseRButtonUp()
{
    // A release outside the button cancels the click: no toggle is sent, but the capture is still
    // released and the look restored.
    const bool inside = mRectangle.Contains(GetMouseLocation());
    ReleaseCapturedMouse();
    if (inside) {
        ZVHUDSend(new ZVMToggleAutoCast(static_cast<uint32_t>(mTechnologyID)));
        ButtonUp();
    }
    RestoreLook();
    return UIControl::MouseRButtonUp();
}

// True means the label was given new text; on each false return it is left untouched.
bool ZVUIFMGActionButton::SetHelpString(UITextLabel* label) const
{
    if (label == nullptr) return false;
    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(mTechnologyID, technology);
    if (!technology.mExists) return false;
    // The advanced text needs both the player's setting and a technology that offers it; otherwise
    // the entry at index 0 is used. An id of 0 or less means there is no help.
    const bool advanced = UIControlsTable::GetUseAdvancedHelp() && technology.mAdvancedHelp;
    const int32_t id = technology.mHelpTextIds[advanced ? 1 : 0];
    if (id <= 0) return false;
    UWideString text;
    UIManager* manager = GetManager();
    // GetString reports success as 0, so a nonzero result counts as no help text.
    if (manager == nullptr || manager->GetStringTable() == nullptr ||
        manager->GetStringTable()->GetString(id, text) != 0)
        return false;
    UITOParser parser(new ZVUITOPTechGETextParser(manager, nullptr, nullptr, 0, mTechnologyID, 1, mHelpFlag, 0),
                      new UITOPMultiLineParser());
    label->SetText(text, &parser);
    return true;
}

// ====================================================================== ZVUIFMGAttribute

ZVUIFMGAttribute::ZVUIFMGAttribute(UIFont* font, UIForm* form, const GERectangle& rectangle, unsigned long index,
                                   unsigned long id, const GEColor& textColor, uint8_t mode,
                                   unsigned long widthBorderThickness)
    : ZVUIBUpgrade(id, GE2DPoint(rectangle.GetLeft(), rectangle.GetTop()),
                   static_cast<long>(rectangle.GetRight() - rectangle.GetLeft()),
                   static_cast<long>(rectangle.GetBottom() - rectangle.GetTop()), form, index, mode,
                   widthBorderThickness)
{
    mValueText = std::make_unique<UIStyledText>(font);
    mValueText->SetFgColor(textColor);
    mValueText->SetFlag(UIStyledText::kTransparent, true);
    // The text is inset by twice the border on each axis: with a left edge of 100 and a border 2
    // wide, it starts at 104.
    mValueText->SetLocation(GE2DPoint(rectangle.GetLeft() + 2.0f * static_cast<float>(GetWidthBorderThickness()),
                                      rectangle.GetTop() + 2.0f * static_cast<float>(GetHeightBorderThickness())));
}

ZVUIFMGAttribute::~ZVUIFMGAttribute() = default;

long ZVUIFMGAttribute::CopyData()
{
    const long result = ZVUIBUpgrade::CopyData();
    // Values below 1 show no number, so a zero isn't printed.
    if (mDisplayValue >= 1) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(mDisplayValue));
        mValueText->SetText(UWideString(digits));
        mShowValue = true;
    } else {
        mShowValue = false;
    }
    return result;
}

long ZVUIFMGAttribute::DrawTextA()
{
    // The base draws first, which puts the number on top of its text.
    const long result = ZVUIBUpgrade::DrawTextA();
    if (mShowValue && mForm != nullptr) {
        const GE2DPoint& at = mValueText->GetLocation();
        // The edges count as part of the rectangle, hence the 1: from 100 to 131 is 32 wide. The
        // clip box has this full size but begins at the inset text position.
        const float w = std::floor(mRectangle.GetRight() - mRectangle.GetLeft() + 1.0f);
        const float h = std::floor(mRectangle.GetBottom() - mRectangle.GetTop() + 1.0f);
        mForm->DrawClippedText(GERectangle(at.GetX(), at.GetY(), at.GetX() + w, at.GetY() + h), *mValueText, this);
    }
    return result;
}

GERectangle& ZVUIFMGAttribute::GetMarkerRectangle(GERectangle& out, unsigned long gameWindowWidth,
                                                  bool inEditor) const
{
    // The marker takes 2 percent of the game window's width, rounded down: at 1024 that is 20, so
    // it spans left to left + 19. In the editor the window width isn't used.
    const float w = std::floor(0.02f * static_cast<float>(gameWindowWidth));
    const float left = mRectangle.GetLeft();
    out = GERectangle(left, mRectangle.GetTop(), inEditor ? left + 16.0f : left + w - 1.0f,
                      mRectangle.GetBottom() - 1.0f);
    return out;
}

// ====================================================================== ZVUIFMGErrorLog

ZVUIFMGErrorLog::ZVUIFMGErrorLog(const GERectangle& rectangle, UIForm* form, const UIStyledText* text,
                                 std::vector<UWideString>& strings, unsigned long index, unsigned long id)
    : UILBString(id, strings, text, false, rectangle, form, index, 0, 0, 0)
{
    // Makes the list's background fully transparent, so what lies behind the messages stays
    // visible.
    SetBgOpacity(0.0f);
}

long ZVUIFMGErrorLog::MouseLButtonDown()
{
    const long result = UILBString::MouseLButtonDown();
    // Keeps the capture only while the scroll bar is being dragged; a click elsewhere in the list
    // gives the mouse back at once.
    if (!GetScrollBarCaptured()) ReleaseCapturedMouse();
    return result;
}

// ====================================================================== ZVUIEMGUnitTributeEvent

long ZVUIEMGUnitTributeEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    // The panel closes whatever was chosen; a player index of 0 closes it without sending a
    // tribute.
    ZVClosePopupPanel(form, kzvTributePanel);
    ZVHUDInvalidate(form);
    if (mPlayerIndex != 0) ZVHUDSend(new ZVMTributeUnit(mPlayerIndex));
    return 0;
}

// ====================================================================== catalogue

GERectangle ZVRowRectangle(UIManager& manager, const UIControlsTable& row)
{
    UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
    // A row whose form can't be found is laid out with inclusive coordinates. A 1024-wide window
    // then runs from 0 to 1023, while exclusive coordinates run from 0 to 1024.
    const bool exclusive = form != nullptr && form->GetUseExclusiveCoords();
    const long d = exclusive ? 0 : 1;
    const GERectangle container(0L, 0L, static_cast<long>(manager.GetWindowWidth()) - d,
                                static_cast<long>(manager.GetWindowHeight()) - d);
    GERectangle r;
    row.GetLayout().CalculateRectangle(container, r, exclusive);
    return r;
}

// Each maker works out the rectangle from the row at the time of the call, so it follows the
// window's size at that moment. The new control is handed to the caller.
void ZVEnterPanelButtonKinds()
{
    ZVEnterControlKind(1000, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        return new ZVUIFMGResearchButton(&manager, ZVRowRectangle(manager, row), row);
    });
    ZVEnterControlKind(1022, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        return new ZVUIFMGActionButton(&manager, ZVRowRectangle(manager, row), row);
    });
    ZVEnterControlKind(1005, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUIFMGAttribute(row.GetFont(), form, ZVRowRectangle(manager, row),
                                    static_cast<unsigned long>(row.GetFormIndex()),
                                    static_cast<unsigned long>(row.GetID()), row.GetTextForeground(), 0,
                                    row.GetWidthBorderThickness());
    });
    ZVEnterControlKind(1003, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        std::vector<UWideString> strings;
        row.SetupStringArray(&manager, strings);
        UIStyledText style(row.GetFont());
        row.SetupGEText(&style);
        // Set after SetupGEText so that white, transparent text wins over the colours the row
        // would give.
        style.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
        style.SetFlag(UIStyledText::kTransparent, true);
        return new ZVUIFMGErrorLog(ZVRowRectangle(manager, row), form, &style, strings,
                                   static_cast<unsigned long>(row.GetFormIndex()),
                                   static_cast<unsigned long>(row.GetID()));
    });
}
