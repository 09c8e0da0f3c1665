#pragma once
// A scripted scene for the click and band interpreters, the interface thread
// that runs their queue, and a receiver that decodes every sent message
// through the game-message builders, as a peer would.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/uishell/ZVClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace clicktest {

struct Scene : ZVClickScene {
    uint32_t local = 1;
    std::vector<ZVClickUnit> selection;
    std::optional<ZVClickUnit> target, own;
    std::optional<ZVClickUnit> secondTarget;
    bool tileExact = true;
    int32_t tileX = 5, tileY = 5;
    bool explored = true, visible = true;
    std::optional<ZVClickUnit> resource;
    std::map<uint32_t, bool> war; // owner -> at war (default: owner != local)
    std::vector<uint32_t> hiddenUnits;
    std::vector<uint32_t> workers; // ids that may work on any target
    std::vector<uint32_t> inBand, enemiesInBand;
    uint32_t lastClassFilter = 0;
    GE2DPoint mouse{100, 100};
    float height = 2.0f;
    uint8_t moveOption = 0;

    uint32_t GetLocalPlayer() const override { return local; }
    std::vector<ZVClickUnit> GetSelection() const override { return selection; }
    std::optional<ZVClickUnit> PickTarget(const GE2DPoint&, bool second) const override
    {
        return second && secondTarget ? secondTarget : target;
    }
    std::optional<ZVClickUnit> PickOwn(const GE2DPoint&, bool) const override { return own; }
    bool IsVisibleToLocal(const ZVClickUnit& unit) const override
    {
        for (uint32_t id : hiddenUnits)
            if (id == unit.mID) return false;
        return true;
    }
    bool IsAtWarWith(uint32_t owner) const override
    {
        auto it = war.find(owner);
        return it != war.end() ? it->second : owner != local;
    }
    bool IsAllied(uint32_t a, uint32_t b) const override { return a == b; }
    bool PickTile(const GE2DPoint&, bool, int32_t& x, int32_t& y) const override
    {
        x = tileX;
        y = tileY;
        return tileExact;
    }
    bool IsTileExplored(int32_t, int32_t) const override { return explored; }
    bool IsTileVisible(int32_t, int32_t) const override { return visible; }
    std::optional<ZVClickUnit> ResourceOnTile(int32_t, int32_t) const override { return resource; }
    uint32_t GetCivUnitClass(uint32_t role) const override { return 9000 + role; }
    bool CanWork(const ZVClickUnit& member, const ZVClickUnit&) const override
    {
        for (uint32_t id : workers)
            if (id == member.mID) return true;
        return false;
    }
    bool CanHeal(const ZVClickUnit&, const ZVClickUnit&) const override { return true; }
    bool CanRepairByTechnology(const ZVClickUnit&) const override { return false; }
    float GetTerrainHeight(float, float) const override { return height; }
    std::vector<uint32_t> UnitsInBand(const float*, uint32_t classFilter) const override
    {
        const_cast<Scene*>(this)->lastClassFilter = classFilter;
        return inBand;
    }
    std::vector<uint32_t> EnemiesInBand(const float*) const override { return enemiesInBand; }
    GE2DPoint GetMousePosition() const override { return mouse; }
    uint8_t GetMoveOption() const override { return moveOption; }
};

// Units of the scenes.
inline ZVClickUnit Unit(uint32_t id, uint32_t owner, uint32_t classID = 10, uint32_t kind = 4)
{
    ZVClickUnit u;
    u.mID = (owner << 24) | id;
    u.mOwner = owner;
    u.mClassID = classID;
    u.mKind = kind;
    u.mHitPoints = u.mMaxHitPoints = 100;
    u.mX = static_cast<float>(id);
    u.mY = static_cast<float>(id) + 0.5f;
    return u;
}

struct Decoded {
    uint8_t type = 0;
    std::unique_ptr<NEMessage, void (*)(NEMessage*)> message{nullptr, [](NEMessage* m) { m->Dereference(); }};
    template <class M> const M& As() const { return *dynamic_cast<const M*>(message.get()); }
};

// The interface thread that runs the action queue, and a receiver of the
// sent messages, for the life of the object.
class MessageRecorder {
public:
    MessageRecorder()
    {
        ZVMessage::RegisterGameMessages();
        ui = std::make_unique<ZVUserInterface>();
        gUserInterface = ui.get();
        ZVUISetMessageSink([this](NEMessage* m, uint8_t slot) {
            EXPECT_EQ(slot, kzvAllMachines);
            unsigned char* bytes = nullptr;
            uint32_t size = 0;
            m->ExportMessage(bytes, size);
            m->Dereference();
            uint32_t consumed = 0;
            NEMessage* copy = NEMessage::ConvertMemoryPrefixToMessage(bytes, size, consumed);
            delete[] bytes;
            EXPECT_NE(copy, nullptr);
            if (copy != nullptr) {
                Decoded d;
                d.type = copy->GetType();
                d.message.reset(copy);
                sent.push_back(std::move(d));
            }
            return 0L;
        });
    }
    ~MessageRecorder()
    {
        ui->ExecuteActions();
        ZVUISetMessageSink(nullptr);
        gUserInterface = nullptr;
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    // The action queue's pass.
    void Pass() { ui->ExecuteActions(); }
    std::vector<uint8_t> Types() const
    {
        std::vector<uint8_t> types;
        for (const Decoded& d : sent) types.push_back(d.type);
        return types;
    }

    std::unique_ptr<ZVUserInterface> ui;
    std::vector<Decoded> sent;
};

class ClickFixture : public ::testing::Test {
protected:
    void SetUp() override { ZVUISetClickScene(&scene); }
    void TearDown() override
    {
        recorder.Pass();
        ZVUISetClickScene(nullptr);
    }
    void Pass() { recorder.Pass(); }
    std::vector<uint8_t> Types() const { return recorder.Types(); }

    Scene scene;
    MessageRecorder recorder;
    std::unique_ptr<ZVUserInterface>& ui = recorder.ui;
    std::vector<Decoded>& sent = recorder.sent;
};

} // namespace clicktest
