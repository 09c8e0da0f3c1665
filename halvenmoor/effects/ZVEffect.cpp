/*
 * Files effects into keyed queues for one frame and releases them afterwards. Add takes no
 * reference: the caller adds one after AddToRenderList returns 0, and Clear drops one for each
 * filed entry, so an effect filed twice needs two.
 */
#include "halvenmoor/effects/ZVEffect.h"

void ZVEffect::Update(uint32_t) {}

long ZVEffect::AddToRenderList(ZVEffectsRenderList& list)
{
    return list.Add(0, mRenderKey, this) ? 0 : 1;
}

bool ZVEffectsRenderList::Add(unsigned map, uint32_t key, ZVEffect* effect)
{
    // Refused before the map is touched, so no empty queue is left.
    if (map >= kMapCount || effect == nullptr) return false;
    mMaps[map][key].push_back(effect);
    return true;
}

void ZVEffectsRenderList::Clear()
{
    for (Map& map : mMaps) {
        // Take the queues out first: a release may end an effect whose
        // destructor looks at the list.
        Map taken;
        taken.swap(map);
        for (auto& [key, queue] : taken)
            for (ZVEffect* effect : queue) effect->Release();
    }
}

void ZVEffectsRenderList::DrawPostRender() const
{
    for (const auto& [key, queue] : mMaps[kOverlayMap])
        for (ZVEffect* effect : queue) effect->DrawPostRender();
}

size_t ZVEffectsRenderList::GetCount() const
{
    size_t n = 0;
    for (const Map& map : mMaps)
        for (const auto& [key, queue] : map) n += queue.size();
    return n;
}
