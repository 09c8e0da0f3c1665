#pragma once
// The unit techniques' media source in the game: the models and textures of
// a unit descriptor, loaded the first time a unit of that descriptor is
// drawn and kept until the game's render data are released.
//
// Per descriptor (by name) and animation: the model at three detail slots
// ("models\NAME", "_med", "_low"; a missing level falls back to the next
// lower one that exists; the detail preference and the descriptor's scheme
// give each slot its level), and the five textures ("textures\NAME": main,
// shadow, bump, fourth = the damage texture, fifth = the burn texture). A
// model with fewer frames than the animations using it reach is refused (a
// unit would be posed past its last frame), as is one that cannot be read:
// that animation draws nothing. Loading walks each model's materials for
// "player color" (mode 1) or "player color alpha" (mode 2) and sets the
// descriptor's player-colour mode, 1 when it finds neither.
//
// Used on the graphics thread; the lock only keeps a release from another
// thread, while that thread is seen paused, from meeting a lookup.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVModelTagWalk.h"
#include "halvenmoor/units/RTSAnimatedParts.h"

class GEModelManager;
class GETexture;

struct ZVUnitMediaLoaders {
    // The model manager models come from (null: no models).
    std::function<GEModelManager*()> mModels;
    // A texture by its full name ("textures\NAME"); alpha asks for an alpha
    // plane. Returns it with a reference for the library, or null.
    std::function<GETexture*(const UWideString& name, bool alpha)> mLoadTexture;
    // Gives a texture from mLoadTexture back.
    std::function<void(GETexture*)> mReleaseTexture;
    // Whether bump-map textures are loaded (the screen runs pixel shaders).
    std::function<bool()> mCanDoPixelShaders;
    // The model detail preference: 0 full detail, 1 reduced.
    std::function<uint32_t()> mModelDetail;
};

class ZVUnitMediaLibrary : public RTSUnitMediaSource {
public:
    static constexpr uint32_t kSlotCount = 3;
    static constexpr uint32_t kTextureCount = 5;

    explicit ZVUnitMediaLibrary(ZVUnitMediaLoaders loaders);
    ~ZVUnitMediaLibrary() override;

    bool GetStateMedia(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                       RTSUnitStateMedia& out) override;
    void ColorPlayerMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant,
                              const GEColor& color, float brightness, bool onlyPlayerColor) override;
    void RestoreMaterials(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant) override;
    // Hides (show false) or shows again the state's parts that burning
    // leaves out ("noburn" names) on every detail slot's model.
    void ShowExtraModels(const RTSUnitDescriptor& descriptor, uint32_t state, bool show) override;
    // The point of the last tag of the kind (8: "hpbar") on the state's
    // model of the variant, placed through its parts at the state's first
    // frame.
    bool GetTagPoint(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant, uint32_t key,
                     GE3DPoint& out) override;
    // The moving parts of the state's model of the variant (walked once when
    // the media are loaded; the descriptor's own parts are left as they are).
    const RTSModelParts* GetStateParts(const RTSUnitDescriptor& descriptor, uint32_t state, uint32_t variant) override;

    // Releases every model and texture (the game's render data go).
    void Clear();
    // How many descriptors have their media loaded.
    size_t GetDescriptorCount() const;

    // Where the descriptor's effect attachment sits in the world for an
    // animation frame (its tag point on the animation's lowest-detail model,
    // blended towards the next frame and scaled), with the moving part that
    // carries it; loads the descriptor's media first. Without a placement:
    // the transformation's translation, and part 0 at 0.
    GE3DPoint GetAttachmentLocation(const RTSUnitDescriptor& descriptor, uint32_t attachment, uint32_t animation,
                                    unsigned long frame, unsigned long next, float fraction, float scale,
                                    const GETransformation& world);
    GE3DPoint GetTransformedAttachmentLocation(const RTSUnitDescriptor& descriptor, uint32_t attachment,
                                               uint32_t animation, unsigned long frame, unsigned long next,
                                               float fraction, float scale, const GETransformation& local,
                                               const GETransformation& world);
    void GetAttachmentPart(const RTSUnitDescriptor& descriptor, uint32_t animation, uint32_t attachment,
                           uint32_t& kind, uint32_t& index);
    // The tag kinds of an animation's model at a detail slot (null past
    // the animations or slots).
    const ZVModelTagWalk* GetModelTags(const RTSUnitDescriptor& descriptor, uint32_t animation, uint32_t slot);

    // The level (0 full, 1 "_med", 2 "_low") each detail slot asks for.
    static std::array<uint32_t, kSlotCount> SlotLevels(uint32_t preference, uint32_t scheme);

private:
    struct PlayerMaterial {
        GEModel* mModel;
        unsigned long mMaterial;
    };
    struct State {
        std::array<GEModel*, kSlotCount> mModels{};
        std::array<GETexture*, kTextureCount> mTextures{};
        std::array<std::vector<PlayerMaterial>, kSlotCount> mPlayerMaterials;
        std::array<std::vector<PlayerMaterial>, kSlotCount> mOtherMaterials;
        std::array<ZVModelTagWalk, kSlotCount> mTags;
        std::array<RTSModelParts, kSlotCount> mParts; // the moving parts of each slot's model
    };
    struct Entry {
        std::array<State, 34> mStates;
        uint32_t mColorMode = 0;
        ZVAttachmentPlacements mPlacements;
    };

    Entry& Find(const RTSUnitDescriptor& descriptor);
    void Load(const RTSUnitDescriptor& descriptor, Entry& entry);
    GEModel* LoadModelLevel(GEModelManager& models, const std::string& name, uint32_t level, bool bump);
    const State* StateOf(const RTSUnitDescriptor& descriptor, uint32_t state);

    ZVUnitMediaLoaders mLoaders;
    mutable std::recursive_mutex mLock;
    std::map<std::string, std::unique_ptr<Entry>> mEntries;
    // One reference each, given back by Clear.
    std::vector<GEModel*> mOwnedModels;
    std::vector<GETexture*> mOwnedTextures;
};
