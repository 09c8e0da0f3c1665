#pragma once
// A player's seven resource counters (2 food, 3 wood, 4 stone, 5 gold,
// 6 iron are the stock that units gather and prices are paid in), the price
// tests and the payments of technologies and unit-class improvements. The
// game player derives from it; a computer player adjusts prices.

#include <array>
#include <cstddef>
#include <cstdint>

class ZVPlayerStatistics;
class ZVTechTreeNode;

// What a tribute of an amount costs its payer: the amount and the payer's
// tribute rate on top, trunc((amount + 0.0001) x (rate + 1.0001)).
inline int32_t ZVTributeCost(int32_t amount, float rate)
{
    return static_cast<int32_t>((static_cast<double>(amount) + 0.0001) * (static_cast<double>(rate) + 1.0001));
}

// The ability bit that lets resources 5 and 6 stand in for each other.
inline constexpr uint32_t kzvAbilityPooledMetals = 9;

class ZVPlayerResources {
public:
    virtual ~ZVPlayerResources() = default;

    virtual int32_t AdjustCost(int32_t price) const { return price; }
    virtual bool HasAbilityFlag(uint32_t) const { return false; }
    // Whether resource changes are recorded in the statistics.
    virtual bool KeepsResourceStatistics() const { return true; }
    virtual ZVPlayerStatistics* GetResourceStatistics() { return nullptr; }
    // Told of every amount AddResource brings (a computer player's economy
    // lowers what it still has to gather).
    virtual void OnResourceAdded(int32_t, int32_t) {}

    int32_t GetResource(int32_t n) const { return Valid(n) ? mResources[size_t(n)] : 0; }
    void SetResource(int32_t n, int32_t amount);
    void SetStartingResource(int32_t n, int32_t amount);
    void SetAllResources(int32_t amount);
    void AddResource(int32_t n, int32_t amount);
    // Spends the amount of the stock (a computer player spends only what is
    // more than nothing).
    virtual void DeductResource(int32_t n, int32_t amount) { Subtract(n, amount); }

    // Whether count of the node's price (times factor) can be paid; missing
    // (when given) becomes the one short resource, or 1 when several are.
    // A computer player answers yes at once for its epoch records.
    virtual bool CanAfford(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count,
                           int32_t* missing) const;
    bool CanPayStatisticPrice(const ZVTechTreeNode* node, int32_t level, int32_t count, int32_t* missing) const;
    bool CheckCost(const ZVTechTreeNode* node, int32_t level, float factor, int32_t count, int32_t* missing) const;
    // Gives the node's price (times factor) back.
    void AddObjectCost(const ZVTechTreeNode* node, int32_t level, float factor);
    void PayForTechnology(const ZVTechTreeNode* node, int32_t level, float factor);
    // The price of the next improvement level: the class node's prices
    // scaled by the improvement's cost factor times its level.
    void PayForImprovement(const ZVTechTreeNode* classNode, float scale);
    void AddImprovementCost(const ZVTechTreeNode* classNode, float scale, float factor);

    std::array<int32_t, 7> mResources{};
    std::array<int32_t, 7> mStartingResources{};

private:
    static bool Valid(int32_t n) { return n >= 0 && n < 7; }
    void Subtract(int32_t n, int32_t amount);
    void RecordChange(int32_t n, int32_t delta);
    int32_t Price(const ZVTechTreeNode& node, int32_t r, int32_t level, float factor) const;
    void PooledDeduction(int32_t total);
};

// The statistic price a technology names beside its resources: the
// resource selector (0 none, 1 any of the five, 2 to 6 that resource), the
// statistic and the amount. Kept in the record's values 184, 188 and 192.
struct ZVStatisticPrice {
    int32_t mSelector = 0;
    int32_t mStatistic = 0;
    uint32_t mAmount = 0;
};
ZVStatisticPrice ZVGetStatisticPrice(const ZVTechTreeNode& node);
