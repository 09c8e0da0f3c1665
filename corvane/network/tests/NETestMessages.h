/*
 * Gives the network tests a message with a real payload that goes through the engine's own export
 * and import. RegisterTestMessages puts Build into NEMessage's constructor table, and Build makes
 * a blank message and fills it from the bytes. That registration has to run before a test turns
 * such bytes back into a message.
 */
#pragma once
// A stand-in for the game's command messages in the network tests: type 100
// (a player input) with a u32 value and a short text. RegisterTestMessages
// registers the engine's types and this one.

#include <cstring>
#include <new>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/util/UWideString.h"

inline constexpr uint8_t kTestInputType = 100;

class NETestInput : public NEMessage {
public:
    NETestInput() : NEMessage(kTestInputType, kneSlotAll, kneSlotAll, 0) {}
    NETestInput(uint32_t value, const char* text = "") : NEMessage(kTestInputType, kneSlotAll, kneSlotAll, 0), mValue(value), mText(text) {}

    uint32_t GetValue() const { return mValue; }
    const UWideString& GetText() const { return mText; }

    bool IsResponse(const NEMessage&) const override { return false; }
    void Execute() override {}
    const char* GetMessageLabel() const override { return "Test Input"; }

    static NEMessage* Build(const unsigned char* memory, uint32_t available, uint32_t& consumed)
    {
        NETestInput* message = new (std::nothrow) NETestInput;
        if (message == nullptr) return nullptr;
        // Any result but 0 means the import failed; the message is then let go through its
        // reference count and the caller gets null.
        if (message->ImportMessage(memory, available, consumed) != 0) {
            message->Dereference();
            return nullptr;
        }
        return message;
    }

protected:
    // Has to match what ExportPayload writes: 4 bytes for the value, then the string's exported
    // size.
    uint32_t PayloadSize() const override { return 4 + NEStringExportSize(mText); }
    void ExportPayload(NEWireWriter& out) const override
    {
        out.U32(mValue);
        out.String(mText);
    }
    bool ImportPayload(NEWireReader& in) override
    {
        // Same order as ExportPayload; a change to one side alone would misread both fields.
        in.U32(mValue);
        in.String(mText, 64);
        return !in.GetFailed();
    }

private:
    uint32_t mValue = 0;
    UWideString mText;
};

inline void RegisterTestMessages()
{
    NEMessage::RegisterKnownMessages();
    NEMessage::sConstructors[kTestInputType] = &NETestInput::Build;
}
