/*
 * Gives each button record a set of textures that is loaded while the button is in use. LoadTable
 * builds one entry per record, SetTextureSource names the manager to load from, and LoadResources
 * and UnloadResources then fill and empty an entry's slots through LoadOne and ReleaseTextures.
 * The list of entries has its own lock, and the texture source is changed under the lock of the
 * media guard. Code that needs both takes the table lock first.
 */
#include "halvenmoor/tables/ZVButtonMedia.h"

#include <memory>
#include <mutex>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "halvenmoor/tables/ZVMediaTables.h"

namespace {

// Handed to each entry's ZVMedia base, so one lock serves the use counts of the whole table.
ZVUseGuard gButtonsGuard;
std::mutex gButtonTableLock;
std::vector<std::unique_ptr<ZVButtonObjectMedia>> gButtons;

// The manager is a plain pointer without a reference, so ReleaseAllTextures has to run before the
// manager is destroyed.
struct TextureSource {
    GETextureManager* manager = nullptr;
    GETextureDescription description;
};
TextureSource gSource;

void StageSettings(GETexture* texture)
{
    texture->SetStageMinFilterMode(2, 0);
    texture->SetStageMagFilterMode(2, 0);
    texture->SetStageMipFilterMode(1, 0);
    // A negative bias shifts sampling towards the larger, more detailed mip levels.
    texture->SetStageMipMapBias(-1.0f, 0);
    texture->SetStageTextureAddressingMode(0, 0);
}

GETexture* LoadOne(const std::string& name)
{
    // A null answer here is what makes a first use fail with 3 when there is no manager.
    if (gSource.manager == nullptr || name.empty()) return nullptr;
    GETexture* texture = gSource.manager->LoadTexture(UWideString(name.c_str()), gSource.description);
    if (texture != nullptr) StageSettings(texture);
    return texture;
}

// The order follows the Texture enum from kUp on, since LoadResources picks suffix i - kUp:
// kEmbargo is 4 and kUp is 1, so it gets index 3, "_Embargo". A new border texture needs its place
// in both lists.
const char* const kBorderSuffixes[] = {"_up", "_down", "_dither", "_Embargo", "_Autocast"};

} // namespace

ZVButtonObjectMedia::ZVButtonObjectMedia(std::string name, int32_t borderStyle, int32_t value1, int32_t value2,
                                         int32_t value3, int32_t value4)
    : ZVMedia(gButtonsGuard), mName(std::move(name)), mBorderStyle(borderStyle), mValues{value1, value2, value3, value4}
{
}

ZVButtonObjectMedia::~ZVButtonObjectMedia() { ReleaseTextures(); }

void ZVButtonObjectMedia::ReleaseTextures()
{
    // Each slot is nulled after its reference is given back, so the destructor releases nothing
    // twice after an unload.
    for (GETexture*& texture : mTextures) {
        if (texture != nullptr) texture->Dereference();
        texture = nullptr;
    }
}

long ZVButtonObjectMedia::LoadResources()
{
    mTextures[kIcon] = LoadOne(mName);
    if (mTextures[kIcon] == nullptr) return 3;
    long result = 0;
    const std::string border = ZVButtonObject::GetBorderName(static_cast<size_t>(mBorderStyle));
    for (uint32_t i = kUp; i < kTextureCount; ++i) {
        // Loading goes on after a miss: without a "_down" texture the later ones are still tried,
        // and the release after the loop gives them and the icon back. An empty border name leaves
        // these slots null, which also ends in 3.
        mTextures[i] = border.empty() ? nullptr : LoadOne(border + kBorderSuffixes[i - kUp]);
        if (mTextures[i] == nullptr && i != kAutoCast) result = 3;
    }
    if (result != 0) ReleaseTextures();
    return result;
}

long ZVButtonObjectMedia::UnloadResources()
{
    ReleaseTextures();
    return 0;
}

ZVButtonObjectMedia* ZVButtonObjectMedia::Get(size_t index)
{
    std::lock_guard<std::mutex> lock(gButtonTableLock);
    // The table keeps ownership; the pointer is valid only until LoadTable or ClearTable destroys
    // the entry.
    return index < gButtons.size() ? gButtons[index].get() : nullptr;
}

size_t ZVButtonObjectMedia::GetCount()
{
    std::lock_guard<std::mutex> lock(gButtonTableLock);
    return gButtons.size();
}

void ZVButtonObjectMedia::LoadTable()
{
    std::vector<std::unique_ptr<ZVButtonObjectMedia>> entries;
    const size_t count = ZVButtonObject::GetCount();
    for (size_t i = 0; i < count; ++i) {
        ZVButtonEntry e;
        // An unreadable record still takes a null slot, so that later entries keep the position of
        // their record.
        entries.push_back(ZVButtonObject::GetButton(i, e)
                              ? std::make_unique<ZVButtonObjectMedia>(e.mName, e.mBorderStyle, e.mValue1, e.mValue2,
                                                                      e.mValue3, e.mValue4)
                              : nullptr);
    }
    std::lock_guard<std::mutex> lock(gButtonTableLock);
    gButtons = std::move(entries);
}

void ZVButtonObjectMedia::ClearTable()
{
    // Declared before the lock and so destroyed after it: the entries give back their textures
    // once the table lock is free.
    std::vector<std::unique_ptr<ZVButtonObjectMedia>> old;
    std::lock_guard<std::mutex> lock(gButtonTableLock);
    old.swap(gButtons);
}

long ZVButtonObjectMedia::ReloadAllTextures()
{
    std::lock_guard<std::mutex> table(gButtonTableLock);
    std::lock_guard<std::mutex> counts(gButtonsGuard.mLock);
    if (gSource.manager == nullptr) return 0;
    for (const auto& entry : gButtons) {
        if (!entry || entry->mUses.PeekCount() <= 0) continue;
        const std::string border = ZVButtonObject::GetBorderName(static_cast<size_t>(entry->mBorderStyle));
        std::vector<std::string> names{entry->mName};
        // Four suffixes, up to "_Embargo"; the optional auto-cast texture is left out, so it
        // cannot end the reload.
        for (int i = 0; i < 4; ++i) names.push_back(border + kBorderSuffixes[i]);
        for (const std::string& name : names) {
            const long result = gSource.manager->ReloadTexture(UWideString(name.c_str()), gSource.description);
            if (result != 0) return result;
        }
    }
    return 0;
}

void ZVButtonObjectMedia::ReleaseAllTextures()
{
    std::lock_guard<std::mutex> table(gButtonTableLock);
    std::lock_guard<std::mutex> counts(gButtonsGuard.mLock);
    for (const auto& entry : gButtons)
        if (entry) entry->ReleaseTextures();
    // From here on a first use fails with 3 and a reload does nothing and answers 0, until
    // SetTextureSource names a manager again.
    gSource.manager = nullptr;
}

namespace {
// The source square stays 64 wide whatever from is: the inset form moves it by one and does not
// shrink it.
void SetupIcon(const ZVButtonObjectMedia& entry, GEBitmap& bitmap, const GERectangle& rectangle, float from)
{
    GETexture* icon = entry.GetTexture(ZVButtonObjectMedia::kIcon);
    if (icon == nullptr) return;
    bitmap.SetTexture(icon);
    bitmap.ComputeStretchedCoordsAndScale(rectangle, rectangle, GERectangle(from, from, from + 64.0f, from + 64.0f));
}
} // namespace

void ZVButtonObjectMedia::SetupIconBitmap(const ZVButtonObjectMedia& entry, GEBitmap& bitmap,
                                          const GERectangle& rectangle)
{
    SetupIcon(entry, bitmap, rectangle, 0.0f);
}

void ZVButtonObjectMedia::SetupIconBitmapInset(const ZVButtonObjectMedia& entry, GEBitmap& bitmap,
                                               const GERectangle& rectangle)
{
    SetupIcon(entry, bitmap, rectangle, 1.0f);
}

bool ZVButtonObjectMedia::GetBorderFlag(const ZVButtonObjectMedia& entry)
{
    // The sign test comes first because the cast would turn -1 into a huge index.
    return entry.mBorderStyle >= 0 && ZVButtonObject::GetBorderFlag(static_cast<size_t>(entry.mBorderStyle));
}

void ZVButtonObjectMedia::DumpTable(std::FILE* out)
{
    std::lock_guard<std::mutex> lock(gButtonTableLock);
    std::fprintf(out, "\n\n**********Button Database Table*********\n\n");
    for (const auto& e : gButtons)
        if (e && e->GetUseCount() > 0)
            std::fprintf(out, "\t%s (filename) has a media count of %d\n", e->mName.c_str(), e->GetUseCount());
}

void ZVButtonObjectMedia::SetTextureSource(GETextureManager* manager, const GETextureDescription& description,
                                           unsigned long screenWidth)
{
    std::lock_guard<std::mutex> lock(gButtonsGuard.mLock);
    gSource.manager = manager;
    gSource.description = description;
    // Only the stored copy changes, so repeated calls do not add up: a caller's value of 1 becomes
    // 2 at width 800 and stays 1 at 1024.
    if (screenWidth <= 800) gSource.description.mMipLevelsToDrop += 1;
}
