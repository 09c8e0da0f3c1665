/*
 * Finds an attack kind's earliest marked frame in one pass over the descriptor's effect
 * attachments.
 */
#include "halvenmoor/orders/ZVAttackFrame.h"

#include "halvenmoor/units/RTSUnitDescriptor.h"

bool ZVFindAttackFrame(const RTSUnitDescriptor& descriptor, uint32_t kind, uint32_t& frame, uint32_t& value)
{
    bool found = false;
    uint32_t lowest = 0;
    for (const RTSUnitDescriptor::EffectAttachment& a : descriptor.mEffectAttachments) {
        if (a.mGroup != 1 || a.mEventKey != 0 || a.mAnimationFilter != kind) continue;
        // Without found, a lowest that starts at 0 would keep out every match.
        if (!found || a.mFrame < lowest) {
            found = true;
            lowest = a.mFrame;
            frame = a.mFrame;
            value = a.mExtraValue;
        }
    }
    return found;
}
