#pragma once
// An effect placed on the map's effects table (a region list per 10 x 10
// tiles). What every such effect offers the frame: who may see it, a
// per-frame update, filing itself into the effects render list, a drawing
// step after every render layer has drawn, and the release of a reference.
// What an effect looks like and how it animates belongs to the effect kinds
// built on this base.

#include <cstdint>
#include <deque>
#include <map>

#include "corvane/util/UReferenceCounter.h"

class ZVEffectsRenderList;

class ZVEffect : public UReferenceCounter {
public:
    // Who sees the effect.
    enum Visibility : uint32_t { kVisibleToAll = 0, kVisibleToOwner = 1 };

    ZVEffect() = default;
    ZVEffect(const ZVEffect&) = delete;
    ZVEffect& operator=(const ZVEffect&) = delete;

    uint32_t GetVisibilityMode() const { return mVisibilityMode; }
    void SetVisibilityMode(uint32_t mode) { mVisibilityMode = mode; }
    // The owning player's number.
    int32_t GetOwner() const { return mOwner; }
    void SetOwner(int32_t owner) { mOwner = owner; }

    // Once per drawn frame, before the effect files itself.
    virtual void Update(uint32_t frameTime);
    // Files the effect into the list; 0 when it was added. The list takes
    // its reference only after a 0 (the caller adds it). The base files
    // itself under its render key in the list's first map.
    virtual long AddToRenderList(ZVEffectsRenderList& list);
    // Drawn after every render layer (overlays in the list's second map).
    virtual void DrawPostRender() {}
    // Drops one reference; the last one ends the effect.
    void Release() { Dereference(); }

    uint32_t GetRenderKey() const { return mRenderKey; }
    void SetRenderKey(uint32_t key) { mRenderKey = key; }

protected:
    ~ZVEffect() override = default;

private:
    uint32_t mVisibilityMode = kVisibleToAll;
    int32_t mOwner = 0;
    uint32_t mRenderKey = 0;
};

// The effects in view this frame: five ordered maps from a key the effect
// chooses to the effects filed under it. Each filed effect holds one
// reference for the list, dropped when the list is emptied.
class ZVEffectsRenderList {
public:
    static constexpr unsigned kMapCount = 5;
    // The map whose effects draw after every render layer.
    static constexpr unsigned kOverlayMap = 1;
    using Queue = std::deque<ZVEffect*>;
    using Map = std::map<uint32_t, Queue>;

    ZVEffectsRenderList() = default;
    ZVEffectsRenderList(const ZVEffectsRenderList&) = delete;
    ZVEffectsRenderList& operator=(const ZVEffectsRenderList&) = delete;
    ~ZVEffectsRenderList() { Clear(); }

    // Appends without taking a reference (the collector takes it once the
    // effect reports success). False for a map number of 5 or more.
    bool Add(unsigned map, uint32_t key, ZVEffect* effect);
    // Releases every filed effect once and erases every key.
    void Clear();
    // Calls every overlay's post-render drawing, in key and filing order.
    void DrawPostRender() const;

    const Map& GetMap(unsigned map) const { return mMaps[map]; }
    // Number of effects filed over all maps.
    size_t GetCount() const;

private:
    Map mMaps[kMapCount];
};
