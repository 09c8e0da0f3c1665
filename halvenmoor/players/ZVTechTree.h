#pragma once
// A player's tech tree: fourteen epochs, each with the technologies that
// belong to it, and the state of each technology for that player. One
// template tree is built from the loaded technology table; every player's
// tree is a copy of it that shares the template's read-only records.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/players/ZVPlayerServices.h"

class ESChecksum;
class FSFile;
struct ZVTechRecord;
struct ZVTechEpoch;

inline constexpr int32_t kzvttidEpochAll = 14;

// Technology kinds.
inline constexpr int32_t kzvTechKindAdvance = 2;
inline constexpr int32_t kzvTechKindRepeatable = 3;
inline constexpr int32_t kzvTechKindUnique = 4;
inline constexpr int32_t kzvTechKindAbility = 5;
inline constexpr int32_t kzvTechKindUpgrade = 7;
inline constexpr int32_t kzvTechKindCounted = 8;
inline constexpr int32_t kzvTechKindEpoch = 11;
inline constexpr int32_t kzvTechKindCivilisation = 12;

// Research results.
inline constexpr long kzvResearchDone = 0;
inline constexpr long kzvResearchAlready = 2;
inline constexpr long kzvResearchRefused = 9;

int32_t ZVGetEpochOfID(int32_t id);

// The shared database record of one technology; never changed once loaded.
struct ZVTechTreeNodeData {
    std::map<int32_t, std::array<int32_t, 7>> mClassCosts;
    std::vector<int32_t> mOfferingClasses;
    std::vector<int32_t> mUpgradedClasses;
    std::vector<int32_t> mDependents;
    std::vector<std::pair<int32_t, int32_t>> mCivPositions; // entry c - 1 for civilisation c
    uint32_t mFlags = 0;         // 12 bits
    uint32_t mCivilisations = 0; // 13 bits
    std::array<int32_t, 7> mCosts{};
    int32_t mBlock184 = 0, mBlock188 = 0, mBlock424 = 0;
    int32_t mItemValue = 0;
    int32_t mKind = 0;
    int32_t mSubKind = 0;
    int32_t mBlock216 = 0, mBlock220 = 0;
    std::string mKeyName;
    std::array<int32_t, 13> mEpochBits{};
    int32_t mID = 0;
    int32_t mResearchEvent = 0;
    int32_t mObsoleteEvent = 0;
    int32_t mResearchTime = 0;
    std::array<int32_t, 4> mPrerequisites{};
    int32_t mUnitClass = 0;
    int32_t mBlock192 = 0;
    int32_t mNameTextID = 0;
    int32_t mBlock232 = 0, mBlock236 = 0, mBlock240 = 0, mBlock200 = 0;
    int32_t mChainID = 0;
    int32_t mBlock228 = 0, mBlock276 = 0;
    int32_t mMaxLevel = 0;
    int32_t mCivilisation = 0;
    int32_t mCountFactor = 0;
    int32_t mBlock428 = 0, mBlock432 = 0;
    int32_t mUpgradeTarget = 0;
    uint8_t mAnyOfFirstTwo = 0;

    bool HasFlag(int bit) const { return (mFlags >> bit) & 1u; }
    // Whether one of the four item words (228 to 240 of the record) holds
    // the value; 0 and below name nothing.
    bool ListsItemValue(int32_t value) const
    {
        return value > 0 && (mBlock228 == value || mBlock232 == value || mBlock236 == value || mBlock240 == value);
    }
};

class RTSTechTreeNode {
public:
    virtual ~RTSTechTreeNode() = default;
    virtual bool IsAvailable() const { return mAvailable != 0; }
    virtual bool IsObsolete() const { return mObsolete != 0; }

    uint8_t mResearched = 0;
    uint8_t mObsolete = 0;
    uint8_t mAvailable = 0;
};

class ZVTechTreeEpoch;

class ZVTechTreeNode : public RTSTechTreeNode {
public:
    ZVTechTreeNode() = default;
    ~ZVTechTreeNode() override;
    ZVTechTreeNode(const ZVTechTreeNode&) = delete;
    ZVTechTreeNode& operator=(const ZVTechTreeNode&) = delete;

    virtual bool CanResearch() const;
    bool IsObsolete() const override;
    virtual int32_t GetCost(int32_t resource, int32_t classID, float factor) const;
    virtual bool IsEpoch() const { return false; }
    virtual int32_t GetResearchTime() const;
    virtual long Research(RTSUnit* researcher);

    // Reads one node record; false (and a node to drop) for an id of 14 or below.
    void LoadRecord(const ZVTechRecord& record, ZVTechTree* tree, bool epoch);

    bool CanResearchInCivView() const;
    int32_t GetTotalCost(int32_t classID) const;
    // How many grants the item makes when it starts: the record's count
    // times the game's item count, or the item count alone when the record
    // gives none. The worth of one grant is the record's item value.
    int32_t GetGrantCount() const;
    int32_t GetGrantValue() const { return mData != nullptr ? mData->mItemValue : 0; }
    bool IsBelowMaxLevel(bool checkCivilisation, int32_t level) const;
    bool IsOpenToCivilisation(int32_t civilisation) const;
    bool RequiresTechnology(int32_t id) const;
    bool ListsUnitClass(int32_t classID) const;
    void SetObsolete(bool flag);
    void SetScenEditorObsoleted(bool flag, bool recursive);
    void ResetToAvailable();
    void SetMayQueue(bool flag);
    // Sets the available byte; an advance (kind 2 or 12) sets it on every
    // advance of its epoch, so that one queued advance closes the others.
    void SetAvailable(bool flag);
    // Whether an item of the node may start now (a queued item's node is
    // closed, so the available byte is not asked).
    bool IsStartable() const { return mData != nullptr && PassesResearchTests(); }
    void OnPrerequisiteMet(int32_t id);
    int32_t GetCivPosition(int32_t civilisation) const;
    void GetAlternativesFor(int32_t civilisation, std::vector<int32_t>& ids) const;
    int32_t GetOwnCivPosition() const;
    std::string GetChainKeyName() const;
    void GetItemKey(std::pair<int32_t, int32_t>& key) const;
    int32_t GetFirstActiveOfferingClass() const;
    void SetButtonObject(int32_t index);
    // Media the technology needs before it is researched, for a player of
    // the civilisation (1 to 11; 0 any).
    bool NeedsMediaFor(int32_t civilisation) const;
    virtual void PreloadMedia(ZVTechTreeOwner* player);
    virtual void ReleaseMedia(ZVTechTreeOwner* player);
    bool WithdrawGrant(const ZVTechTreeNode& grant);
    // The prerequisites text of the in-game help: the format (text 32966 of
    // the first string file) once for each existing prerequisite, filled
    // with its name (its name text of the second file). text(file, id).
    std::string GetPrerequisitesText(const std::function<std::string(int32_t, int32_t)>& text) const;
    // The cost text of the in-game help: icon marks and amounts.
    std::string GetCostText(int32_t classID, float factor, const std::string& noCost) const;

    int32_t GetID() const { return mData ? mData->mID : 0; }
    // Whether the calamity is one of the four the record names (100000:
    // none, never listed).
    bool ListsCalamity(int32_t calamityId) const
    {
        return calamityId != 100000 && mData != nullptr && mData->ListsItemValue(calamityId);
    }
    const ZVTechTreeNodeData& Data() const { return *mData; }
    ZVTechTree* GetTree() const { return mTree; }
    // Copies the state of another tree's node of the same technology.
    void CopyState(const ZVTechTreeNode& from);

    std::shared_ptr<const ZVTechTreeNodeData> mData;
    std::vector<std::pair<int32_t, int32_t>> mAlternatives;
    ZVTechTree* mTree = nullptr;
    int32_t mButtonIndex = -1;
    int32_t mButtonPosition = -1;
    int32_t mEpoch = 0;
    int32_t mLastEpoch = 13;
    float mCostMultiplier = 1.0f;
    int32_t mSkipCount = 0;
    uint8_t mPrerequisiteMask = 0;
    uint8_t mMayQueue = 1;
    uint8_t mScenEditorObsoleted = 0;
    uint8_t mCivilisationGranted = 0;
    uint8_t mShown = 1;

protected:
    bool PassesResearchTests() const;
    int32_t NodeCost(int32_t resource, int32_t classID, float factor) const;
    bool RequiresTechnology(int32_t id, std::vector<int32_t>& visited) const;
    void UpgradeUnits(RTSUnit* researcher);
};

class ZVTechTreeEpoch : public ZVTechTreeNode {
public:
    bool CanResearch() const override;
    bool IsObsolete() const override { return mObsolete != 0; }
    int32_t GetCost(int32_t resource, int32_t classID, float factor) const override;
    bool IsEpoch() const override { return true; }
    int32_t GetResearchTime() const override;
    long Research(RTSUnit* researcher) override;

    ZVTechTreeNode* FindNode(int32_t id);
    void Load(const ZVTechEpoch& epoch, ZVTechTree* tree);
    void CopyFrom(const ZVTechTreeEpoch& from, ZVTechTree* tree);
    void ApplyCivPyramid(int32_t civilisation);
    void Reset();                     // the epoch step's reset
    void MakeAvailable();             // available and researched
    void MakeNodesAvailable(bool all);
    void ResearchNodesOfKind(int32_t kind);
    void AddAdvanceProgress(int32_t bits);
    // Preloads the media of every node that needs them for the civilisation
    // and remembers which; a release gives back the last such list.
    void PreloadMediaFor(ZVTechTreeOwner* player, int32_t civilisation);
    void PreloadMedia(ZVTechTreeOwner* player) override { PreloadMediaFor(player, 0); }
    void ReleaseMedia(ZVTechTreeOwner* player) override;
    std::vector<std::vector<int32_t>> mPreloadedNodeLists;

    std::map<int32_t, std::unique_ptr<ZVTechTreeNode>> mNodes;
    std::array<std::vector<ZVTechTreeNode*>, 12> mCivilisationNodes; // 1 to 11
    int32_t mBlock420 = 0;
    int32_t mAdvanceMask = 31;
    int32_t mBlock412 = 0;
    uint8_t mInitialised = 0;
};

class RTSTechTree {
public:
    virtual ~RTSTechTree() = default;
    virtual void SetPlayerNumber(uint32_t number) { mPlayerNumber = number; }
    uint32_t GetPlayerNumber() const { return mPlayerNumber; }

protected:
    uint32_t mPlayerNumber = 0;
};


// One line of the technology-chain lists of the user interface.
struct ZVTechChainEntry {
    int32_t mCivilisation = 0;
    int32_t mValue = 0;
    std::string mKeyName;
    std::array<uint8_t, 9> mBytes{}; // eight zeros, then the chain's low byte
    int32_t mTextID = 0;
    int32_t mFlag = 1;
};

class ZVTechTree : public RTSTechTree {
public:
    ZVTechTree();
    ~ZVTechTree() override;
    ZVTechTree(const ZVTechTree&) = delete;
    ZVTechTree& operator=(const ZVTechTree&) = delete;

    virtual long RepairAfterLoad(uint32_t major, uint32_t minor);

    // The template: every epoch and node from the loaded technology table
    // (gTechTables), then the civilisation pyramids. 0, or the table's error.
    long LoadDatabase();
    long LoadDatabase(const std::vector<ZVTechEpoch>& epochs);
    ZVTechTree& CopyFrom(const ZVTechTree& from);

    ZVTechTreeNode* GetNode(int32_t id);
    const ZVTechTreeNode* GetNode(int32_t id) const;
    ZVTechTreeEpoch& GetEpoch(int32_t epoch) { return mEpochs[size_t(epoch)]; }
    void GetEpochNodes(int32_t epoch, std::vector<int32_t>& ids) const;
    void GetAllNodes(std::vector<int32_t>& ids) const;
    ZVTechTreeOwner* GetOwner() const;
    void SetOwner(ZVTechTreeOwner* owner);
    bool GetTechIDState(int32_t id, bool& researched, bool& obsolete, bool& editorObsoleted) const;

    void ResearchTechnology(int32_t id, RTSUnit* researcher);
    // The technology counts as never researched: it may be researched
    // again. What its research changed stays; an unknown id does nothing.
    void UnresearchTechnology(int32_t id);
    void ObsoleteTechnology(int32_t id);
    void EnableByTechnology(int32_t id, int32_t prerequisiteID);
    void NotifyAllNodes(int32_t id);
    void SetCurrentEpoch(int32_t epoch);
    void AdvanceToEpoch(int32_t epoch);
    void AdvanceEpoch();
    void SetStartEpoch(int32_t start, int32_t end);
    void SetEpochRange(int32_t start, int32_t end);
    void SetCivilisation(int32_t civilisation, bool applyNew, bool withdrawOld);
    void SetAllCivilisations(bool flag) { mAllCivilisations = flag ? 1 : 0; }
    void MarkAvailableIfFree(int32_t id, bool flag);
    void SetCivNodesMayQueue(int32_t epoch, int32_t civilisation, bool flag);
    void MakeCivNodesAvailable(int32_t epoch, int32_t civilisation);
    void PlayEpochSound() const;
    void RefreshUserInterface(bool showEpochName);
    void ReportResearch(int32_t id);
    // A line for every chain root (a node whose chain id names no node)
    // with a key name, per civilisation 0 to 11 open to it, in node order.
    void FillChainList(std::vector<ZVTechChainEntry>& list) const;

    long Save(uint32_t major, uint32_t minor, FSFile& file) const;
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    void Initialise(bool applyEditorList, bool applyPending, bool researchCivNode, bool grantPowers);
    void AddChecksum(ESChecksum& checksum) const;
    uint32_t GetChecksumValue() const;

    // The epoch-sound table: a sound id for a civilisation 0 to 11 and an
    // epoch 0 to 13, 0 for none.
    static int32_t GetEpochSound(int32_t civilisation, int32_t epoch);

    ZVTechTreeEpoch mEpochs[kzvttidEpochAll];
    std::vector<int32_t> mPendingResearched;
    std::vector<int32_t> mPendingObsolete;
    std::vector<int32_t> mPendingEditorObsoleted;
    std::vector<std::pair<int32_t, int32_t>> mPendingAdvanceMasks;
    ZVTechTreeOwner* mOwner = nullptr;
    int32_t mCivilisation = 0;
    int32_t mCurrentEpoch = 0;
    int32_t mStartEpoch = 0;
    int32_t mEndEpoch = 13;
    int32_t mMinEpochsForUnique = 1;
    // Set by a technology's display effect and read by the in-game form:
    // the interface skin index (a record of the interface skin table) and,
    // beside it, the skin's text flag (not 0: the HUD's text is black).
    // Neither is saved: a loaded tree gets them back from the replay of its
    // technologies' effects that apply on load.
    int32_t mEffectDisplayID = 0;
    int32_t mEffectDisplayAmount = 0;
    int32_t GetInterfaceSkin() const { return mEffectDisplayID; }
    bool GetDarkSkinText() const { return mEffectDisplayAmount != 0; }
    int32_t mEpochNameTextID = 30145;
    uint8_t mLoaded = 0;
    uint8_t mAllCivilisations = 0;
    uint32_t mRefreshCount = 0; // the in-game form's refresh requests
};

// The textures of the graphic effects that technologies show (two per
// effect, by name), shared by every tree and counted.
struct ZVTechTextureEntry {
    void* mTexture = nullptr;
    uint32_t mCount = 0;
};
extern std::map<std::string, ZVTechTextureEntry> gTechTextureMap;

// The template tree the players' trees are copied from (set by the start-up).
ZVTechTree* ZVGetTechTreeTemplate();
void ZVSetTechTreeTemplate(ZVTechTree* tree);
// Builds the program's template from the loaded technology table and makes
// it the template: 0, or the table's error.
long ZVBuildTechTreeTemplate();
