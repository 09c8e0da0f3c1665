/*
 * Turns one event of a unit into effects and sounds through the sink, from the lists its
 * descriptor holds under the event's key. ZVCreateEventEffects first checks the switches, then the
 * unit's repeat time and kept effects, and asks ZVIsEffectItemApplicable about an attachment
 * before the sink makes it. The caller owns the state, which carries the repeat times and kept ids
 * from one call to the next. The global switch is atomic and stands apart from the settings handed
 * in.
 */
#include "halvenmoor/unitclasses/ZVEventEffects.h"

#include <atomic>

#include "corvane/util/URandom.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

uint32_t Choose(size_t count, URandom* random)
{
    if (random == nullptr) return 0;
    // The whole part of the draw is reduced by the list's length: 1234.6 over three items gives
    // 1234 % 3 = 1. The count must be above 0, which both callers ensure by testing for an empty
    // list first.
    const uint32_t draw = uint32_t(random->Generate(0.0f, 10000.0f));
    return draw % uint32_t(count);
}

// These events open no repeat window, so several of them in quick succession all show.
bool IsCreationEvent(uint32_t event) { return event == 6 || event == 29 || event == 122; }

std::atomic<bool> sEventEffectsEnabled{true};

} // namespace

bool ZVIsEffectItemApplicable(const ZVUnit& unit, const RTSUnitDescriptor& d, uint32_t item)
{
    if (item >= d.mEffectAttachments.size()) return false;
    const RTSUnitDescriptor::EffectAttachment& a = d.mEffectAttachments[item];
    const ZVComplexUnit* full = unit.GetComplexUnit();
    // A simple unit has no animation to compare, so the filter does not hold its attachments back.
    if (a.mAnimationFilter != krtsAnyAnimation && full != nullptr) {
        if (uint32_t(full->mAnimation) != a.mAnimationFilter) return false;
        // Walking shows its effects only while the unit moves.
        if (a.mAnimationFilter == 13 && !(full->mVelocity > 0.0f)) return false;
    }
    if (a.mCondition != krtsNoCondition) {
        // Without a tile the ground condition is passed over and the attachment shows.
        if (const RTSTile* tile = unit.GetTile()) return tile->GetTerrainKind() == a.mCondition;
    }
    return true;
}

void ZVSetEventEffectsEnabled(bool enabled) { sEventEffectsEnabled.store(enabled); }

bool ZVGetEventEffectsEnabled() { return sEventEffectsEnabled.load(); }

void ZVCreateEventEffects(const ZVEventCall& call, ZVUnit& unit, const RTSUnitDescriptor* d, ZVUnitEventState* state,
                          ZVEventEffectSink& sink, const ZVEventEffectSettings& settings)
{
    if (settings.mEffectsOff || !ZVGetEventEffectsEnabled()) return;
    const uint32_t event = call.mEvent;
    // Descriptors list effects and sounds by event key; event 0 is a frame
    // of an animation, whose lists are those of the frame the variant names.
    // Other events show their lists whatever the variant.
    const uint32_t key = event;
    const uint32_t frame = event == 0 ? call.mVariant : 0;

    bool allowed = true;
    const bool windowed = state != nullptr && event < state->mRepeatTimes.size();
    if (state != nullptr) {
        if (event == 0)
            allowed = !state->mFlag12;
        else if (!call.mIgnoreRepeat && windowed)
            allowed = settings.mNowMs >= state->mRepeatTimes[event];
    }

    std::vector<int32_t> collected;
    const bool alreadyKept = state != nullptr && state->mKept.count(event) != 0;
    if (allowed && !alreadyKept && d != nullptr) {
        auto make = [&](uint32_t item) {
            if (!ZVIsEffectItemApplicable(unit, *d, item)) return;
            const float size = d->mEffectAttachments[item].mScale * call.mUnitScale;
            const int32_t id = sink.CreateEffect(*d, item, unit, call.mOther, size, 1.0f, call.mAtOther);
            if (call.mKeep) collected.push_back(id);
        };
        if (const RTSUnitDescriptor::NumberList* all = d->GetSecondGroupEffectAttachments(key, frame))
            for (uint32_t item : *all) make(item);
        if (const RTSUnitDescriptor::NumberList* one = d->GetEffectAttachments(key, frame); one != nullptr && !one->empty())
            make((*one)[Choose(one->size(), settings.mRandom)]);
    }
    if (state != nullptr && call.mKeep && (alreadyKept || !collected.empty())) state->mKept[event] = collected;
    // The window grows with the detail setting: 100 percent gives 100 + 900 = 1000 ms, 50 percent
    // gives 550 ms. A refused event does not extend it, since this needs the event to have been
    // allowed.
    if (windowed && event != 0 && !IsCreationEvent(event) && allowed && !call.mIgnoreRepeat)
        state->mRepeatTimes[event] = settings.mNowMs + 100 + 9 * settings.mDetailPercent;

    // Sounds ignore the repeat window and the kept effects: an event whose effects were held back
    // above is still heard.
    if (d == nullptr || settings.mSoundsEnabled != 1) return;
    if (const RTSUnitDescriptor::NumberList* all = d->GetSecondGroupSoundAttachments(key, frame))
        for (uint32_t item : *all) sink.PlaySound(*d, item, unit, event, call.mOwnerOnlySound);
    if (const RTSUnitDescriptor::NumberList* one = d->GetSoundAttachments(key, frame); one != nullptr && !one->empty())
        sink.PlaySound(*d, (*one)[Choose(one->size(), settings.mRandom)], unit, event, call.mOwnerOnlySound);
}
