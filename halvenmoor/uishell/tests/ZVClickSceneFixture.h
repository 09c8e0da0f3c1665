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
#include "halvenmoor/uishell/tests/ZVScriptedClickScene.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

namespace clicktest {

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
            EXPECT_EQ(slot, kzvEveryMachine);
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
