#pragma once
// An alliance team: players (by table index) who win together, and the one
// victory condition the team owns. The only condition is the wonder
// condition: the team's members keep enough wonders standing for long enough.
// Building, merging and testing teams belong to the victory rules.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/file/FSRestorable.h"

class ZVTeam;
class RTSPlayer;

// Load result: a saved team with more members than the player table holds.
inline constexpr long kzvTeamRecordDamaged = 30;

class ZVVictoryCondition {
public:
    virtual ~ZVVictoryCondition() = default;
    // True when the owning team has won.
    virtual bool IsMet() = 0;
};

// Where the wonder condition reads the players' wonders and the simulation
// clock: each wonder's countdown start time (simulation milliseconds) in the
// player's wonder-list order, and the current simulation time. The players
// and the simulation install them; unset, a player has no wonders.
struct ZVWonderSource {
    std::function<void(uint32_t player, std::vector<uint32_t>& startTimes)> mStartTimes;
    std::function<uint32_t()> mNow;
};
extern ZVWonderSource gWonderSource;

class ZVVCWonder : public ZVVictoryCondition {
public:
    explicit ZVVCWonder(ZVTeam* team) : mTeam(team) {}
    // False during a cinematic; else true once the countdown has run out.
    bool IsMet() override;
    // Reads nothing.
    virtual long Load(uint32_t, uint32_t, FSFile&) { return 0; }

    // The members together hold at least the world's wonders for victory
    // (never when that number is 0).
    bool HasEnoughWonders() const;
    // The player whose wonder completes the needed count, with the seconds
    // left of its countdown; null (and 0 seconds) without enough wonders.
    RTSPlayer* GetWonderCountdown(uint32_t& secondsLeft) const;
    // The number of that player, or -1.
    int64_t GetWonderCountdownPlayer(uint32_t& secondsLeft) const;

    ZVTeam* mTeam;  // the owning team, not owned
};

// One wonder's countdown while the condition is tested: ordered by start
// time, then by player.
struct ZVVCWWonderTimes {
    uint32_t mPlayer = 0;
    uint32_t mStartTime = 0;  // simulation milliseconds

    bool operator<(const ZVVCWWonderTimes& other) const
    {
        return mStartTime != other.mStartTime ? mStartTime < other.mStartTime : mPlayer < other.mPlayer;
    }
};

class ZVTeam : public FSRestorable {
public:
    ZVTeam() : mVictoryCondition(new ZVVCWonder(this)) {}
    ZVTeam(uint32_t a, uint32_t b) : ZVTeam()
    {
        AddMember(a);
        AddMember(b);
    }
    explicit ZVTeam(const std::vector<uint32_t>& members) : ZVTeam() { mMembers = members; }
    // The copy gets the member list and a condition of its own.
    ZVTeam(const ZVTeam& other) : mMembers(other.mMembers), mVictoryCondition(new ZVVCWonder(this)) {}
    // Copies the member list only.
    ZVTeam& operator=(const ZVTeam& other)
    {
        if (this != &other) mMembers = other.mMembers;
        return *this;
    }
    ~ZVTeam() override { delete mVictoryCondition; }

    void AddMember(uint32_t player)
    {
        for (uint32_t member : mMembers) {
            if (member == player) return;
        }
        mMembers.push_back(player);
    }
    void AddMembers(const ZVTeam& other)
    {
        for (uint32_t member : other.mMembers) AddMember(member);
    }
    // The members without the player, in list order.
    void GetOtherMembers(uint32_t player, std::vector<uint32_t>& out) const
    {
        out.clear();
        for (uint32_t member : mMembers)
            if (member != player) out.push_back(member);
    }
    bool ContainsBoth(uint32_t a, uint32_t b) const
    {
        bool haveA = false, haveB = false;
        for (uint32_t member : mMembers) {
            haveA = haveA || member == a;
            haveB = haveB || member == b;
        }
        return haveA && haveB;
    }
    bool HasWon() const { return mVictoryCondition->IsMet(); }
    bool HasPlayer(uint32_t player) const
    {
        for (uint32_t member : mMembers)
            if (member == player) return true;
        return false;
    }
    uint32_t GetMemberCount() const { return static_cast<uint32_t>(mMembers.size()); }
    uint32_t GetMember(uint32_t index) const { return mMembers[index]; }
    const std::vector<uint32_t>& GetMembers() const { return mMembers; }
    ZVVictoryCondition* GetVictoryCondition() const { return mVictoryCondition; }
    // Adds the other team's members not yet held, in its order.
    void MergeTeam(const ZVTeam& other)
    {
        for (size_t i = 0; i < other.mMembers.size(); ++i) AddMember(other.mMembers[i]);
    }
    // A copy of the members without the first occurrence of the player.
    void GetMembersExcept(uint32_t player, std::vector<uint32_t>& out) const
    {
        out = mMembers;
        for (size_t i = 0; i < out.size(); ++i) {
            if (out[i] == player) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    bool AreBothMembers(uint32_t a, uint32_t b) const
    {
        bool hasA = false;
        for (uint32_t member : mMembers) hasA = hasA || member == a;
        if (!hasA) return false;
        for (uint32_t member : mMembers) {
            if (member == b) return true;
        }
        return false;
    }

    // Saved form: the member count, then each member (4 bytes each).
    long Load(uint32_t major, uint32_t minor, FSFile& file) override;
    long Save(uint32_t major, uint32_t minor, FSFile& file) override;

private:
    std::vector<uint32_t> mMembers;  // in the order added, no duplicates
    ZVVCWonder* mVictoryCondition;   // owned
};
