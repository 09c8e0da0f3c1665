/*
 * Carries out what the interface's input decides: placing buildings, casting calamities, saving,
 * adding lobby chat lines and selecting by band. Building, casting and band selection test their
 * conditions, fill in one network message and pass it to Prepare, which queues the action; the
 * message goes out when Execute runs. Until then further requests on the same action are turned
 * away. World facts come from the click scene and from callbacks that may be unset, which the code
 * tests before calling.
 */
#include "halvenmoor/uishell/ZVGameActions.h"

#include <algorithm>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUISelectionQueries.h"


// The pending message.

ZVAPendingMessage::~ZVAPendingMessage()
{
    if (mMessage != nullptr) mMessage->Dereference();
}

// Takes over the caller's reference in every case: a message that comes while another is pending
// is released rather than kept, so the caller must not use it afterwards.
void ZVAPendingMessage::Prepare(NEMessage* message)
{
    if (message == nullptr || mMessage != nullptr) {
        if (message != nullptr) message->Dereference();
        return;
    }
    mMessage = message;
    ZVActionQueue::Add(this);
}

long ZVAPendingMessage::Execute()
{
    NEMessage* message = mMessage;
    // Cleared before sending, so the destructor does not release a reference that has been passed
    // on and the action can take its next message.
    mMessage = nullptr;
    if (message != nullptr) ZVUISendToAll(message);
    return 0;
}

// Building placement.

uint32_t ZVPlacementEventType(uint32_t failureCode)
{
    return uint32_t(ZVShortResourceEventKind(int32_t(failureCode)));
}

void ZVABuild::BuildUnitAt(const float* point, float facing)
{
    if (HasPendingMessage() || point == nullptr || !mRules.canPlace) return;
    uint32_t code = 0;
    UWideString text;
    if (!mRules.canPlace(mClassID, code, text)) {
        // The refusal is reported against a unit: the one the callback names or, without that
        // callback, a selected unit that offers this building. When no unit is found, no event is
        // raised.
        uint32_t unit = 0xFFFFFFFFu;
        if (mRules.unitForAbility) {
            unit = mRules.unitForAbility(mClassID);
        } else if (const auto offering = ZVUIFindSelectedUnitForAbility(static_cast<int32_t>(mClassID))) {
            unit = offering->mID;
        }
        if (unit != 0xFFFFFFFFu && mRules.addEvent) mRules.addEvent(ZVPlacementEventType(code), text, 0, unit);
        return;
    }
    // A footprint of two tiles or more is placed by its corner tile.
    const uint32_t side = mRules.footprint ? mRules.footprint(mClassID) : 0;
    // The shift is whole tiles for odd and even sides alike: side 3 gives 1.0 and side 4 gives
    // 2.0, so a side of 3 clicked at (10, 10) is sent as (9, 9).
    float offset = 0.0f;
    if (side >= 2) offset = (side % 2 == 1) ? side * 0.5f - 0.5f : side * 0.5f;
    Prepare(new ZVMBuildUnit(point[0] - offset, point[1] - offset, mClassID, mShift, facing));
}

// A refused gate ends without an event, whereas a refused building or wall can raise one.
void ZVABuild::BuildGateAt(const float* point, uint32_t wallLineID)
{
    if (HasPendingMessage() || point == nullptr || !mRules.canPlace) return;
    uint32_t code = 0;
    UWideString text;
    if (!mRules.canPlace(mClassID, code, text)) return;
    Prepare(new ZVMBuildGate(point[0], point[1], mClassID, wallLineID, mRules.mLocalPlayer));
}

void ZVABuild::BuildWallAt(const float* start, const float* end)
{
    if (HasPendingMessage() || start == nullptr || end == nullptr || !mRules.canPlace) return;
    uint32_t code = 0;
    UWideString text;
    if (!mRules.canPlace(mClassID, code, text)) {
        if (mRules.addEvent) mRules.addEvent(ZVPlacementEventType(code), UWideString(), 10042, 0xFFFFFFFFu);
        return;
    }
    Prepare(new ZVMBuildWall(start[0], start[1], end[0], end[1], mClassID, mRules.mLocalPlayer));
}

// Calamities.

bool ZVACalamity::IsValidTarget(uint32_t a, uint32_t b) const
{
    return mCursor != nullptr && mCursor->IsValidTarget(a, b);
}

// Reads the mouse afresh at each call, so the unit found while hovering and the one found at the
// cast can differ. An empty result leaves the cast to the ground point.
std::optional<ZVClickUnit> ZVACalamity::PickTargetUnit() const
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (mCursor == nullptr || !mCursor->TakesTargetUnit() || scene == nullptr) return std::nullopt;
    const GE2DPoint mouse = scene->GetMousePosition();
    return mCursor->LeavesOutUntargetable() ? scene->PickTargetableTarget(mouse) : scene->PickTarget(mouse, false);
}

bool ZVACalamity::IsValidUnderMouse(uint32_t tileX, uint32_t tileY) const
{
    if (mCursor == nullptr) return false;
    // A unit under the mouse decides instead of the tile passed in. Its tile is held at 0 or above
    // first, since -1 would turn into 4294967295 as unsigned.
    if (const std::optional<ZVClickUnit> target = PickTargetUnit())
        return mCursor->IsValidTargetUnit(target->mID, static_cast<uint32_t>(std::max(0, target->mTileX)),
                                          static_cast<uint32_t>(std::max(0, target->mTileY)));
    return mCursor->IsValidTarget(tileX, tileY);
}

float ZVACalamity::GetAreaRadius() const { return mCursor != nullptr ? mCursor->GetRadius() : 0.0f; }

uint32_t ZVACalamity::GetMousePointer(uint32_t state) const
{
    switch (state) {
    case 0: return mCursor != nullptr ? mCursor->GetPointer(0) : 13;
    case 1: return mCursor != nullptr ? mCursor->GetPointer(1) : 14;
    case 2: return 17;
    case 3: return 3;
    case 4: return 45;
    default: return 0;
    }
}

void ZVACalamity::CastAtTile(uint32_t tileX, uint32_t tileY, uint8_t flag)
{
    if (HasPendingMessage() || mCursor == nullptr) return;
    float height = 0.0f;
    if (tileHeight && tileHeight(tileX, tileY, height))
        CastAt(static_cast<float>(tileX), static_cast<float>(tileY), height, flag);
}

// True says only that ground was found and handed to CastAt; a stored caster that is gone still
// leaves no message.
bool ZVACalamity::CastAtScreenPoint(const GE2DPoint& screenPoint, uint8_t flag)
{
    if (HasPendingMessage() || mCursor == nullptr) return false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!groundUnder || !groundUnder(screenPoint, x, y, z)) return false;
    CastAt(x, y, z, flag);
    return true;
}

void ZVACalamity::CastAt(float x, float y, float z, uint8_t)
{
    if (HasPendingMessage()) return;
    // A stored caster is looked up by its id: one that is gone casts
    // nothing. Without one the player casts a power of its own.
    uint32_t casterClass = 0;
    if (mCasterID != 0xFFFFFFFFu && (!livingUnitClass || !livingUnitClass(mCasterID, casterClass))) return;
    mTargetID = 0xFFFFFFFFu;
    if (const std::optional<ZVClickUnit> target = PickTargetUnit()) {
        mTargetID = target->mID;
        x = target->mX;
        y = target->mY;
        z = target->mZ;
    }
    // A caster of class 1463 with a target sends an attack order instead; without a target it
    // casts like the others.
    if (mCasterID != 0xFFFFFFFFu && casterClass == 1463 && mTargetID != 0xFFFFFFFFu)
        Prepare(new ZVMAttackUnit(mTargetID, 0, 0));
    else
        Prepare(new ZVMCastCalamity(mCasterID, mTargetID, x, y, z, mCalamityID));
}

long ZVACalamity::Execute()
{
    // Sent first, then the cursor is cleared, which ends the cast: CastAtTile and
    // CastAtScreenPoint do nothing while there is no cursor.
    ZVAPendingMessage::Execute();
    mCursor = nullptr;
    mCalamityID = kzvNoTechnologyID;
    return 0;
}

// Saving.

long ZVASaveGame::Execute()
{
    // With no save callback the result is 9, which takes the same error path as a failed save.
    const long result = save ? save(mFileName, mDescription, mFlag) : 9;
    if (result == 0) {
        if (closeScreen) closeScreen();
    } else if (showError) {
        showError();
    }
    return result;
}

// The lobby's chat.

long ZVAAddChatMessage::Execute()
{
    if (showLine) {
        showLine(mSender, mText, mForceScroll != 0);
        return 0;
    }
    UIForm* current = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
    if (current == nullptr ||
        (current->GetFormID() != kzvLobbyChatForm && current->GetFormID() != kzvLobbyOverlayForm))
        return 0;
    UIForm* lobby = current->GetFormID() == kzvLobbyChatForm ? current : gUIManager->GetFormByID(kzvLobbyChatForm);
    auto* label = dynamic_cast<UITextLabel*>(lobby != nullptr ? lobby->GetControl(kzvLobbyChatLabelIndex) : nullptr);
    if (label == nullptr) return 0;
    // Whether the reader was at the newest line (a label without a scroll
    // bar always is).
    bool follow = mForceScroll != 0;
    // Decided before the text is appended, because new lines can raise the slider's maximum: a
    // reader at 12 of 12 is followed, one at 7 of 12 is left in place.
    if (!follow) {
        const UIScrollBar* bar = label->GetScrollBar();
        follow = bar == nullptr || bar->GetSlider()->GetCurrentRangeValue() >= bar->GetSlider()->GetMaxRange();
    }
    label->AppendText(mSender, true);
    UITOParser parser(new UITOPDefaultGETextParser(gUIManager), new UITOPMultiLineParser());
    label->AppendText(mText, &parser, false);
    if (follow)
        if (const UIScrollBar* bar = label->GetScrollBar())
            label->SetStartingDisplayLine(static_cast<unsigned long>(std::max(0L, bar->GetSlider()->GetMaxRange())));
    return 0;
}

// Band selection.

void ZVALasso::ApplyBandSelection(const float* band, const GE2DPoint*, uint32_t modifiers,
                                  uint32_t classFilter, uint32_t, bool attackAllowed, uint8_t keepFlag)
{
    const ZVClickScene* scene = ZVUIGetClickScene();
    if (HasPendingMessage() || band == nullptr || scene == nullptr) return;
    const bool shift = (modifiers & 1) != 0, ctrl = (modifiers & 2) != 0;
    // Ctrl means attack only when that is allowed; otherwise it falls through to the selection
    // rules below. AddTarget answering false ends the list, and the order goes out with the
    // targets taken so far.
    if (attackAllowed && ctrl) {
        auto* attack = new ZVMAttackUnits(shift ? 1 : 0);
        for (uint32_t id : scene->EnemiesInBand(band))
            if (!attack->AddTarget(id)) break;
        Prepare(attack);
        return;
    }
    const bool filtered = classFilter < kzvNoClassFilter;
    const std::vector<uint32_t> units = scene->UnitsInBand(band, filtered ? classFilter : kzvNoClassFilter);
    const auto owner = static_cast<uint8_t>(scene->GetLocalPlayer());
    uint8_t type = kzvmtSelectUnits;
    uint8_t keep = 0, gather = 0;
    // With a class filter Ctrl wins over Shift, and keepFlag counts only when neither is held.
    // Without one Ctrl sets the gather mark, and Shift alone decides between adding and a fresh
    // selection.
    if (filtered) {
        if (ctrl)
            type = kzvmtAddAndRemoveUnitsFromSelectedGroup;
        else if (shift)
            type = kzvmtAddUnitsToSelectedGroup;
        else
            keep = keepFlag;
    } else if (ctrl) {
        gather = 1;
        if (shift) type = kzvmtAddUnitsToSelectedGroup;
    } else if (shift) {
        type = kzvmtAddUnitsToSelectedGroup;
    }
    auto* select = new ZVMSelectUnits(units, owner, gather, type);
    select->mFilterA = keep;
    for (int i = 0; i < 4; ++i) select->mRectangle[i] = band[i];
    select->mValue = filtered ? classFilter : 0;
    Prepare(select);
}
