#pragma once
// Cheat words typed into the chat line. The words are texts of the string
// resources (each language has its own); a recognised word becomes a game
// message that every machine executes for the sending player, so Execute
// reads only the game's own state.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "corvane/util/UWideString.h"

class UResourceFile;
class ZVWorld;

// What the cheats do beyond resources, supplied by the units, the
// simulation, the camera and the interface (unset entries do nothing).
struct ZVCheatHooks {
    // Whether the game is a multiplayer game (a simulation fact: the same
    // on every machine).
    std::function<bool()> isMultiplayer;
    std::function<bool(uint32_t player)> isLocalPlayer;
    // Cheat 1: destroy the player's units; for the "argument - 10" form
    // spareSelection keeps what the executing player has selected.
    std::function<void(uint32_t player, uint32_t executingPlayer, bool spareSelection)> destroyUnits;
    std::function<void(uint32_t player, bool won)> endGame;
    std::function<void(uint32_t player)> makeWorldVisible;
    std::function<void(uint32_t player)> toggleCheatFlag;
    std::function<void(const UWideString& line)> postSystemChatLine;
    std::function<void(uint32_t player)> restoreComplexCounters; // 24
    std::function<void(uint32_t player)> healUnits;              // 25
    std::function<void(uint32_t player)> refillCapacities;       // 27
    std::function<void(uint32_t player)> damageUnits;            // 30
    // Camera commands (local only): true when the point or unit was found.
    std::function<void(float x, float y)> lookAtPoint;
    std::function<void(uint32_t unitId)> lookAtUnit;
};

class ZVCheatCodes {
public:
    // Words by string id from the resources (missing strings add nothing).
    explicit ZVCheatCodes(const UResourceFile* resources);
    // Words from a lookup of string id to text (for tests and tools).
    explicit ZVCheatCodes(const std::function<bool(long id, UWideString& text)>& strings);
    virtual ~ZVCheatCodes();

    // The cheat id (0: none) and its argument of a typed text; camera
    // commands ("goto x y", "find id [player]") act at once and give 0.
    void Parse(const UWideString& text, uint32_t& cheatId, uint32_t& argument) const;
    uint32_t Lookup(const UWideString& word) const;
    void Execute(uint32_t cheatId, uint32_t playerIndex, uint32_t argument);

    ZVCheatHooks& GetHooks() { return mHooks; }
    void SetWorld(ZVWorld* world) { mWorld = world; }

private:
    struct Entry {
        uint32_t mId;
        uint8_t mNotInMultiplayer;
    };
    void Register(const std::function<bool(long, UWideString&)>& strings);
    void Add(const std::function<bool(long, UWideString&)>& strings, long stringId, uint32_t id, uint8_t flag);
    void AddResources(uint32_t player, std::initializer_list<int32_t> types, int32_t amount);
    void SetResourcesToZero(uint32_t player, std::initializer_list<int32_t> types);
    void ShowList();
    bool Multiplayer() const { return mHooks.isMultiplayer && mHooks.isMultiplayer(); }

    std::map<std::string, uint32_t> mWords;
    std::map<uint32_t, Entry> mEntries;
    std::function<bool(long, UWideString&)> mStrings;
    ZVCheatHooks mHooks;
    ZVWorld* mWorld = nullptr;
};

extern ZVCheatCodes* gCheatCodes;
