/*
 * Loads a unit descriptor's models and textures at the first query and answers later ones from
 * memory. Queries take the lock and reach an entry through Find, which runs Load when the name is
 * new, so a first query can mean reading files. Load fills the models of each detail slot, then
 * their tags, moving parts and material lists, then the attachment placements and last the
 * textures. Entries hold plain pointers; the references belong to the two owned lists, which Clear
 * gives back.
 */
#include "halvenmoor/render/ZVUnitMediaLibrary.h"

#include <algorithm>
#include <cctype>

#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETexture.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

constexpr const char* kLevelSuffix[3] = {"", "_med", "_low"};

std::string Lower(const UWideString& text)
{
    std::string s = static_cast<const char*>(text);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Compares the whole name, case included, so "player color alpha" does not count as "player
// color".
bool Named(const GEMaterial& material, const char* name)
{
    return std::string(static_cast<const char*>(material.GetName())) == name;
}

// The model and its sub-models, depth first.
template <typename Visit>
void WalkModel(GEModel* model, Visit&& visit, int depth = 0)
{
    // Null is accepted so that callers can pass empty slots. The depth limit ends the recursion
    // even if sub-models formed a loop.
    if (model == nullptr || depth > 32) return;
    visit(*model);
    for (unsigned long i = 0; i < model->GetSubModelCount(); ++i) WalkModel(model->GetSubModel(i), visit, depth + 1);
}

} // namespace

ZVUnitMediaLibrary::ZVUnitMediaLibrary(ZVUnitMediaLoaders loaders) : mLoaders(std::move(loaders)) {}

// Clear calls the loaders, so whatever they reach must still exist when the library is destroyed.
ZVUnitMediaLibrary::~ZVUnitMediaLibrary() { Clear(); }

std::array<uint32_t, ZVUnitMediaLibrary::kSlotCount> ZVUnitMediaLibrary::SlotLevels(uint32_t preference,
                                                                                   uint32_t scheme)
{
    // Rows by preference + 2 x scheme; any value above 1 counts as 1.
    static constexpr std::array<std::array<uint32_t, kSlotCount>, 4> kRows = {
        {{0, 0, 2}, {1, 1, 2}, {0, 1, 1}, {1, 1, 1}}};
    // Preference 1 with scheme 0 picks row 1, {1, 1, 2}: slots 0 and 1 ask for "_med", slot 2 for
    // "_low". Preference 0 with scheme 5 picks row 2, {0, 1, 1}.
    return kRows[(preference != 0 ? 1 : 0) + 2 * (scheme != 0 ? 1 : 0)];
}

GEModel* ZVUnitMediaLibrary::LoadModelLevel(GEModelManager& models, const std::string& name, uint32_t level,
                                            bool bump)
{
    // The level indexes the three suffixes and must stay below 3; "tank" at level 1 becomes
    // "tank_med".
    const std::string file = name + kLevelSuffix[level];
    std::map<unsigned long, long> keptFrames;
    GEModel* model = models.LoadModel(UWideString(("models\\" + file).c_str()), keptFrames, bump, false, 0, nullptr);
    // A name that fails under "models\" is tried once more without the folder.
    if (model == nullptr) model = models.LoadModel(UWideString(file.c_str()), keptFrames, bump, false, 0, nullptr);
    return model;
}

void ZVUnitMediaLibrary::Load(const RTSUnitDescriptor& descriptor, Entry& entry)
{
    // With no model manager the model loop below is skipped and the models stay null, but textures
    // are still loaded.
    GEModelManager* models = mLoaders.mModels ? mLoaders.mModels() : nullptr;
    const bool pixelShaders = mLoaders.mCanDoPixelShaders && mLoaders.mCanDoPixelShaders();
    const auto levels = SlotLevels(mLoaders.mModelDetail ? mLoaders.mModelDetail() : 0, descriptor.mDetailScheme);

    // The frames each model must have: the last frame of every animation
    // drawing it.
    std::map<std::string, uint32_t> framesNeeded;
    for (size_t a = 0; a < krtsAnimationCount; ++a) {
        const std::string name = Lower(descriptor.GetMedia(a).mModelName);
        // Frames count from 0, hence the + 1. If two animations share a model and end at frames 29
        // and 59, that model needs 60 frames. The full maximum must be known before the first
        // model is loaded, as the check below uses it.
        if (!name.empty()) framesNeeded[name] = std::max(framesNeeded[name], descriptor.GetTiming(a).mLastFrame + 1);
    }

    std::map<std::string, std::array<GEModel*, kSlotCount>> byName;
    uint32_t mode = 0;
    for (size_t a = 0; a < krtsAnimationCount && models != nullptr; ++a) {
        const RTSUnitDescriptor::AnimationMedia& media = descriptor.GetMedia(a);
        const std::string name = Lower(media.mModelName);
        if (name.empty()) continue;
        State& state = entry.mStates[a];
        auto known = byName.find(name);
        if (known == byName.end()) {
            // The first animation that names a model decides this for all that share it, because
            // the loaded result is reused through byName.
            const bool bump = media.mTextureNames[2].GetLength() != 0 && pixelShaders;
            std::array<GEModel*, 3> byLevel{};
            std::array<bool, 3> tried{};
            // Loads a level at most once per name. The tried flag is kept apart from the pointer
            // so that a level that failed is not read again for the next slot.
            auto level = [&](uint32_t l) {
                if (!tried[l]) {
                    tried[l] = true;
                    GEModel* loaded = LoadModelLevel(*models, static_cast<const char*>(media.mModelName), l, bump);
                    // A model that cannot be posed at every frame its
                    // animations reach is not drawn.
                    if (loaded != nullptr && loaded->GetFrameCount() < framesNeeded[name]) {
                        // A refused model never enters mOwnedModels, so Clear would not give it
                        // back; it has to be released here.
                        loaded->Dereference();
                        models->RemoveModel(loaded);
                        loaded = nullptr;
                    }
                    if (loaded != nullptr) mOwnedModels.push_back(loaded);
                    byLevel[l] = loaded;
                }
                return byLevel[l];
            };
            // Slot 2 first, then 1 and 0; a missing level takes the next
            // lower one that exists.
            std::array<GEModel*, kSlotCount> slots{};
            // The fallback goes only towards more detail. With levels {0, 1, 1} and no "_med"
            // file, slots 2 and 1 try level 1, then 0, and all three slots share the full model.
            // If the full model is missing too, they stay null, even when a "_low" file exists.
            for (int slot = int(kSlotCount) - 1; slot >= 0; --slot) {
                GEModel* found = nullptr;
                for (int l = int(levels[size_t(slot)]); l >= 0 && found == nullptr; --l) found = level(uint32_t(l));
                slots[size_t(slot)] = found;
            }
            known = byName.emplace(name, slots).first;
        }
        // Animations with the same model name share the same pointers, so a colour or draw flag
        // set through one state also shows in the others.
        state.mModels = known->second;
        // Tag points and no-burn parts, posed at the animation's first frame.
        for (uint32_t s = 0; s < kSlotCount; ++s)
            if (state.mModels[s] != nullptr) state.mTags[s].Walk(*state.mModels[s], descriptor.GetTiming(a).mFirstFrame);
        // The moving parts (turrets, orbitals, wheels, treads) of each slot's model.
        for (uint32_t s = 0; s < kSlotCount; ++s) {
            state.mParts[s].Clear();
            if (state.mModels[s] != nullptr) state.mParts[s].Build(state.mModels[s], GETransformation());
        }
        // The player-colour materials: the first kind found decides the mode.
        for (uint32_t s = 0; s < kSlotCount; ++s) {
            WalkModel(state.mModels[s], [&](GEModel& m) {
                for (unsigned long i = 0; i < m.GetMaterialCount(); ++i) {
                    GEMaterial* material = m.GetMaterial(i);
                    if (material == nullptr) continue;
                    // The mode carries over from slot to slot and animation to animation. Once a
                    // "player color" material has set it to 1, each "player color alpha" found
                    // later goes to the other materials and is never tinted, and the reverse holds
                    // for mode 2. The order of the walk therefore decides when a unit has both
                    // kinds.
                    if (Named(*material, "player color") && mode != 2) {
                        mode = 1;
                        // Model and index are stored, not the material pointer; the material is
                        // looked up again at each use.
                        state.mPlayerMaterials[s].push_back({&m, i});
                    } else if (Named(*material, "player color alpha") && mode != 1) {
                        mode = 2;
                        state.mPlayerMaterials[s].push_back({&m, i});
                    } else {
                        state.mOtherMaterials[s].push_back({&m, i});
                    }
                }
            });
        }
    }
    entry.mColorMode = mode == 0 ? 1 : mode;
    // The effect attachments on the lowest-detail models.
    std::array<GEModel*, krtsAnimationCount> lowest{};
    // Animations without a model leave a null here, which Place receives as it is.
    for (size_t a = 0; a < krtsAnimationCount; ++a) lowest[a] = entry.mStates[a].mModels[kSlotCount - 1];
    // The moving part carrying each attachment: the descriptor's own parts
    // of the lowest slot when it has them, else those walked here on
    // animation 0's lowest-detail model.
    const RTSModelParts& own = descriptor.mParts[kSlotCount - 1];
    const bool hasOwn = !own.mTurrets.empty() || !own.mOrbitals.empty() || !own.mWheels.empty() || !own.mTreads.empty();
    entry.mPlacements.Place(descriptor, lowest, hasOwn ? &own : &entry.mStates[0].mParts[kSlotCount - 1]);

    // Textures: main, shadow, bump (only with pixel shaders), fourth, fifth.
    std::map<std::string, GETexture*> loadedTextures;
    for (size_t a = 0; a < krtsAnimationCount && mLoaders.mLoadTexture; ++a) {
        const RTSUnitDescriptor::AnimationMedia& media = descriptor.GetMedia(a);
        for (uint32_t slot = 0; slot < kTextureCount; ++slot) {
            const UWideString& name = media.mTextureNames[slot];
            if (name.GetLength() == 0 || (slot == 2 && !pixelShaders)) continue;
            const bool alpha = slot == 0 ? media.mMainTextureAlpha != 0 : slot != 2;
            // The main texture follows the descriptor's flag, the bump texture has no alpha and
            // the other three ask for it. The key keeps both forms apart: one file used as main
            // without alpha and as shadow is loaded twice, as "name" and "name+a".
            const std::string key = Lower(name) + (alpha ? "+a" : "");
            auto found = loadedTextures.find(key);
            if (found == loadedTextures.end()) {
                GETexture* texture = mLoaders.mLoadTexture(UWideString("textures\\") + name, alpha);
                // Only the main texture gets a second try without the folder.
                if (texture == nullptr && slot == 0) texture = mLoaders.mLoadTexture(name, alpha);
                if (texture != nullptr) mOwnedTextures.push_back(texture);
                // A null is remembered as well, so a missing file is asked for once per
                // descriptor, not once per animation.
                found = loadedTextures.emplace(key, texture).first;
            }
            entry.mStates[a].mTextures[slot] = found->second;
        }
    }
}

// The caller must hold the lock, as this may add an entry and extend the owned lists.
ZVUnitMediaLibrary::Entry& ZVUnitMediaLibrary::Find(const RTSUnitDescriptor& descriptor)
{
    // The name alone identifies the media: descriptors whose names differ only in case share one
    // entry, filled from whichever came first.
    const std::string key = Lower(descriptor.mName);
    auto found = mEntries.find(key);
    if (found == mEntries.end()) {
        // Only the owning pointer moves into the map, so addresses taken inside the entry during
        // Load stay right.
        auto entry = std::make_unique<Entry>();
        Load(descriptor, *entry);
        found = mEntries.emplace(key, std::move(entry)).first;
    }
    // The descriptor's own record of how its player colour is drawn, as its
    // media loading found it: every descriptor of the name, also one loaded
    // after the media were.
    const_cast<RTSUnitDescriptor&>(descriptor).mPlayerColorMode = found->second->mColorMode;
    return *found->second;
}

const ZVUnitMediaLibrary::State* ZVUnitMediaLibrary::StateOf(const RTSUnitDescriptor& descriptor, uint32_t state)
{
    // Checked before Find, so a state out of range loads nothing.
    if (state >= krtsAnimationCount) return nullptr;
    return &Find(descriptor).mStates[state];
}

bool ZVUnitMediaLibrary::GetStateMedia(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                                       RTSUnitStateMedia& out)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Reset first, so that the caller never sees media of an earlier call when the state is out of
    // range.
    out = RTSUnitStateMedia();
    const State* s = StateOf(descriptor, state);
    if (s == nullptr) return false;
    // Variants past the last slot use the lowest-detail one: variant 7 reads slot 2.
    out.mModel = s->mModels[std::min(variant, kSlotCount - 1)];
    out.mMainTexture = s->mTextures[0];
    out.mShadowTexture = s->mTextures[1];
    out.mBumpTexture = s->mTextures[2];
    out.mSecondTexture = s->mTextures[3];
    out.mBurnTexture = s->mTextures[4];
    // False can come with textures filled in, when the state has textures but no model in this
    // slot.
    return out.mModel != nullptr;
}

const RTSModelParts* ZVUnitMediaLibrary::GetStateParts(const RTSUnitDescriptor& descriptor, uint32_t state,
                                                      uint32_t variant)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const State* s = StateOf(descriptor, state);
    // The pointer leads into the stored entry and outlives the lock, but not Clear. A slot without
    // a model gives an empty set of parts, not null.
    return s != nullptr ? &s->mParts[std::min(variant, kSlotCount - 1)] : nullptr;
}

void ZVUnitMediaLibrary::ColorPlayerMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                                              const GEColor& color, float brightness, bool onlyPlayerColor)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const State* s = StateOf(descriptor, state);
    if (s == nullptr) return;
    const uint32_t slot = std::min(variant, kSlotCount - 1);
    // Red 0.8 at brightness 0.5 becomes 0.4. Nothing is clamped here, so a brightness above 1 can
    // lift a channel past 1.
    const GEColor lit(color.GetRed() * brightness, color.GetGreen() * brightness, color.GetBlue() * brightness);
    for (const PlayerMaterial& p : s->mPlayerMaterials[slot]) {
        GEMaterial* m = p.mModel->GetMaterial(p.mMaterial);
        m->SetColor(lit);
        m->SetShouldDraw(true);
    }
    // With onlyPlayerColor the rest of the model is hidden, and it stays so on the shared model
    // until RestoreMaterials or a call with false shows it again.
    for (const PlayerMaterial& p : s->mOtherMaterials[slot]) p.mModel->GetMaterial(p.mMaterial)->SetShouldDraw(!onlyPlayerColor);
}

void ZVUnitMediaLibrary::RestoreMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const State* s = StateOf(descriptor, state);
    if (s == nullptr) return;
    const uint32_t slot = std::min(variant, kSlotCount - 1);
    for (const auto* list : {&s->mPlayerMaterials[slot], &s->mOtherMaterials[slot]})
        for (const PlayerMaterial& p : *list) {
            GEMaterial* m = p.mModel->GetMaterial(p.mMaterial);
            // Only the player materials were tinted, so only they go back to white; comparing the
            // list's address tells which of the two is being walked. White is set whatever the
            // colour was before the tint.
            if (list == &s->mPlayerMaterials[slot]) m->SetColor(GEColor(1.0f, 1.0f, 1.0f));
            m->SetShouldDraw(true);
        }
}

void ZVUnitMediaLibrary::ShowExtraModels(const RTSUnitDescriptor& descriptor, uint32_t state, bool show)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const State* s = StateOf(descriptor, state);
    if (s == nullptr) return;
    // Slots that fell back to the same model reach its parts more than once, which only sets the
    // same flag again.
    for (const ZVModelTagWalk& walk : s->mTags)
        for (GEModel* part : walk.mNoBurnModels) part->SetShouldDraw(show);
}

void ZVUnitMediaLibrary::Clear()
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Entries go first because they point at the models and textures released below. Pointers
    // handed out by GetStateParts and GetModelTags end here too. The library stays usable: the
    // next query loads its descriptor anew.
    mEntries.clear();
    GEModelManager* models = mLoaders.mModels ? mLoaders.mModels() : nullptr;
    for (GEModel* m : mOwnedModels) {
        m->Dereference();
        if (models != nullptr) models->RemoveModel(m);
    }
    mOwnedModels.clear();
    for (GETexture* t : mOwnedTextures)
        if (mLoaders.mReleaseTexture) mLoaders.mReleaseTexture(t);
    mOwnedTextures.clear();
}

size_t ZVUnitMediaLibrary::GetDescriptorCount() const
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Counts descriptors whose loading was attempted, also those whose models or textures were not
    // found.
    return mEntries.size();
}

GE3DPoint ZVUnitMediaLibrary::GetAttachmentLocation(const RTSUnitDescriptor& descriptor, uint32_t attachment,
                                                    uint32_t animation, unsigned long frame, unsigned long next,
                                                    float fraction, float scale, const GETransformation& world)
{
    // The lock covers a possible first load as well as the lookup. The point is returned by value,
    // so nothing of the entry is held once the lock is released.
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return Find(descriptor).mPlacements.GetAttachmentLocation(attachment, animation, frame, next, fraction, scale,
                                                              world);
}

GE3DPoint ZVUnitMediaLibrary::GetTransformedAttachmentLocation(const RTSUnitDescriptor& descriptor,
                                                               uint32_t attachment, uint32_t animation,
                                                               unsigned long frame, unsigned long next,
                                                               float fraction, float scale,
                                                               const GETransformation& local,
                                                               const GETransformation& world)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    return Find(descriptor).mPlacements.GetTransformedAttachmentLocation(attachment, animation, frame, next,
                                                                         fraction, scale, local, world);
}

void ZVUnitMediaLibrary::GetAttachmentPart(const RTSUnitDescriptor& descriptor, uint32_t animation,
                                           uint32_t attachment, uint32_t& kind, uint32_t& index)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Goes to the entry directly, without StateOf; the animation and attachment numbers are passed
    // on unchecked.
    Find(descriptor).mPlacements.GetAttachmentPart(animation, attachment, kind, index);
}

bool ZVUnitMediaLibrary::GetTagPoint(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                                     uint32_t key, GE3DPoint& out)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    const State* s = StateOf(descriptor, state);
    if (s == nullptr || key >= kzvTagKindCount) return false;
    const uint32_t slot = std::min(variant, kSlotCount - 1);
    // The position means something only when the model has a tag of this kind. On each false
    // return the caller's point is left untouched.
    if (s->mModels[slot] == nullptr || !s->mTags[slot].mHasList[key]) return false;
    out = s->mTags[slot].mPositions[key];
    return true;
}

const ZVModelTagWalk* ZVUnitMediaLibrary::GetModelTags(const RTSUnitDescriptor& descriptor, uint32_t animation,
                                                       uint32_t slot)
{
    std::lock_guard<std::recursive_mutex> hold(mLock);
    // Unlike a variant, a slot is not clamped: slot 3 gives null here, while variant 3 reads slot
    // 2 in GetTagPoint. A valid slot without a model still gives a non-null walk, one that was
    // never run.
    if (animation >= krtsAnimationCount || slot >= kSlotCount) return nullptr;
    return &Find(descriptor).mStates[animation].mTags[slot];
}
