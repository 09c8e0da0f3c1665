#pragma once
// Terrain effects ("db\dbterraineffects.dat"): per record up to eight pairs
// of a key and a graphic-effect index.

#include <cstddef>
#include <cstdint>
#include <map>

class ZVTerrainEffects {
public:
    static size_t GetCount();
    // The record's map from key to graphic-effect position: pairs whose key
    // is above -1 and whose index names a graphic effect.
    static std::map<int32_t, int32_t> GetRecord(size_t index);
};
