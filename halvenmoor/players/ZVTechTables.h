#pragma once
// The three technology files, each with a layout of its own: the effects
// (2000 records of 88 bytes, no count), the events (1500 entries, each a name
// field, a value, a byte and a list of effect ids) and the technology tree
// (fourteen epochs, each its own record followed by its technologies' records;
// a record is a 436-byte block and two lists of ids). The readers check every
// count against the bytes left and fill nothing on a damaged file.

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

class FSFile;

inline constexpr size_t kzvEffectCount = 2000;
inline constexpr size_t kzvEffectRecordSize = 88;
inline constexpr size_t kzvEventCount = 1500;
inline constexpr size_t kzvEventNameSize = 100;
inline constexpr size_t kzvTechEpochCount = 14;
inline constexpr size_t kzvTechBlockSize = 436;

struct ZVEffectRecord {
    std::array<uint8_t, kzvEffectRecordSize> mBytes{};
    int32_t GetInt(size_t offset) const;
    float GetFloat(size_t offset) const;
    void SetInt(size_t offset, int32_t value);
    void SetFloat(size_t offset, float value);
};

struct ZVEvent {
    std::string mName; // kept only for the writer; the game does not use it
    uint32_t mValue = 0;
    uint8_t mByte = 0;
    std::vector<uint32_t> mEffects;
};

struct ZVTechRecord {
    std::array<uint8_t, kzvTechBlockSize> mBlock{};
    std::vector<uint32_t> mOfferings;
    std::vector<uint32_t> mDependents;
    int32_t GetInt(size_t offset) const;
    void SetInt(size_t offset, int32_t value);
};

// The cost factor of a record's offering class 1 to 4 (the second to the
// fifth): a read tree holds none outside 0 to kzvTechMaxClassFactor.
inline constexpr float kzvTechMaxClassFactor = 16.0f;
float ZVTechClassFactor(const ZVTechRecord& record, size_t offering);

struct ZVTechEpoch {
    ZVTechRecord mRecord;
    std::vector<ZVTechRecord> mNodes;
};

// Parsers and builders of the file bytes. Parsers return 0, or 18 for a file
// cut short, 30 for counts the file cannot hold; error names the file.
long ZVParseEffects(const std::vector<uint8_t>& bytes, std::vector<ZVEffectRecord>& out,
                    std::string& error, const std::string& name);
long ZVParseEvents(const std::vector<uint8_t>& bytes, std::vector<ZVEvent>& out, std::string& error,
                   const std::string& name);
long ZVParseTechTree(const std::vector<uint8_t>& bytes, std::vector<ZVTechEpoch>& out,
                     std::string& error, const std::string& name);
std::vector<uint8_t> ZVEncodeEffects(const std::vector<ZVEffectRecord>& effects);
std::vector<uint8_t> ZVEncodeEvents(const std::vector<ZVEvent>& events);
std::vector<uint8_t> ZVEncodeTechTree(const std::vector<ZVTechEpoch>& epochs);

// The loaded tables (the template data the players' trees are built from).
class ZVTechTables {
public:
    // Both files or neither: the events and effects replace the old ones only
    // when both read cleanly.
    long LoadEffectTables(FSFile& eventsFile, FSFile& effectsFile);
    long LoadTechTree(FSFile& file);
    // Tables made in memory (the data kit's checks and tests).
    void SetEffectTables(std::vector<ZVEvent> events, std::vector<ZVEffectRecord> effects);
    void Clear();

    size_t GetEventCount() const;
    size_t GetEffectCount() const;
    size_t GetEpochCount() const;
    bool GetEvent(size_t id, ZVEvent& out) const;
    bool GetEffect(size_t id, ZVEffectRecord& out) const;
    bool GetEpoch(size_t epoch, ZVTechEpoch& out) const;
    std::string GetLastError() const;

private:
    mutable std::shared_mutex mLock;
    std::vector<ZVEvent> mEvents;
    std::vector<ZVEffectRecord> mEffects;
    std::vector<ZVTechEpoch> mEpochs;
    std::string mLastError;
};

extern ZVTechTables gTechTables;

// The fields of a technology record that the tree reads.
struct ZVTechNodeInfo {
    uint32_t mID = 0;
    uint32_t mLastEpoch = 0;
    uint32_t mResearchEvent = 0;
    uint32_t mObsoleteEvent = 0;
    std::array<uint32_t, 7> mCosts{}; // entry 2 food, 3 wood, 4 stone, 5 gold, 6 iron
    uint32_t mResearchTime = 0;
    std::array<uint32_t, 4> mPrerequisites{};
    uint32_t mPrerequisiteMask = 0; // 2, 4, 8, 16 for each missing prerequisite
    uint32_t mUnitClass = 0;
    uint32_t mButton = 0;
    uint32_t mNameTextID = 0;
    uint32_t mKind = 0;
    std::string mKeyName; // "Tech_<id>" when the record asks for one
    std::vector<uint32_t> mOfferings;
    std::vector<uint32_t> mDependents;
};

ZVTechNodeInfo ZVReadTechNode(const ZVTechRecord& record);
// The technologies of an epoch of the loaded tree by id: ids above 14 only,
// the first record of an id kept.
std::map<uint32_t, ZVTechNodeInfo> ZVGetEpochNodes(size_t epoch);
