// A communications object that keeps what this machine sends: the unit
// ids of its farm-replanting orders (every message is let go).
#pragma once

#include <cstdint>
#include <vector>

#include "corvane/network/NESynchronousCommunications.h"
#include "halvenmoor/comms/ZVGameMessages.h"

class SentOrders : public NESynchronousCommunications {
public:
    SentOrders() : NESynchronousCommunications(0) {}
    void HandlePlayerRemoval() override {}
    uint32_t GetCurrentCommunicationsTick() override { return 0; }
    bool IsClient() override { return true; }
    bool IsServer() override { return false; }
    long ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t slot) override
    {
        return ProcessLocalUserInput(message, slot);
    }
    long ProcessLocalUserInput(NEMessage* message, uint8_t) override
    {
        if (const auto* replant = dynamic_cast<const ZVMReplantFarms*>(message)) mReplants.push_back(replant->mUnitID);
        message->Dereference();
        return 0;
    }
    long SearchForGame(bool) override { return 0; }
    void SetCurrentCommunicationsTick(uint32_t) override {}

    std::vector<uint32_t> mReplants;
};
