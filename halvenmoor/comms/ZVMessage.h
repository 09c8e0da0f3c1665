#pragma once
// The base of every game message (types 65 to 192), its factory and the two
// wrappers through which the simulation executes game messages.
//
// On the wire a game message is the engine's 4-byte header followed by its
// payload; the first payload byte is the sender's selection sequence number
// (types 115 and 183 carry it last). There is no length field: each class
// knows its size from its own fields.
//
// Each class lists its payload once, in `template <class A> void Fields(A&)`,
// and derives ZVMessageFields<itself>, which turns that one list into the
// payload's size, export, checked import and dump (ZVWireArchive.h).

#include <cstdint>
#include <string>

#include "corvane/network/NEMessage.h"
#include "halvenmoor/comms/ZVWireArchive.h"

class ZVExecutionContext;

class ZVMessage : public NEMessage {
public:
    // The selection types: they advance the sender's selection sequence
    // number and run through ExecuteSelectionMessage.
    static bool IsSelectionType(uint8_t type);
    // Types only the host may originate (slot 254): the host's filter drops
    // them from clients, and every machine drops them when they carry another
    // origin.
    static bool IsHostOnlyType(uint8_t type);
    // Whether the catalogue knows the type.
    static bool IsCatalogued(uint8_t type);
    // The fixed label of a catalogued type; null for any other.
    static const char* GetLabelOfType(uint8_t type);

    // Stores BuildZVMessage for every type from 65 to 253 and registers the
    // execution handlers of the player and world messages.
    static void RegisterGameMessages();
    // The engine's builder signature: the game message whose type is in byte
    // 1, imported from at most `available` bytes; null for an uncatalogued
    // type or bytes that do not hold a well-formed message of it.
    static NEMessage* BuildZVMessage(const unsigned char* memory, uint32_t available, uint32_t& consumed);
    // A new message of a catalogued type in its import form (fields empty,
    // the when-out flag clear), or null.
    static ZVMessage* CreateGameMessage(uint8_t type);

    // The simulation's two ways in. Both find the sender's player from the
    // originating slot (nothing happens without one) and run the checks on
    // simulation state before Execute; a message that fails them changes
    // nothing. They answer whether Execute ran.
    static bool ExecuteSelectionMessage(ZVMessage& message, ZVExecutionContext& context);
    static bool ExecuteGameMessage(ZVMessage& message, ZVExecutionContext& context);

    // When set, GetIsAvailableToSend refuses every message whose when-out
    // flag is clear: the local player has left the game.
    static void SetLocalPlayerHasLeft(bool hasLeft);

    bool GetIsAvailableToSend() const override;
    bool GetCanSendWhilePaused() const override;
    bool IsResponse(const NEMessage& other) const override;
    // The effects on the world; the bodies come with the simulation's objects.
    void Execute() override {}
    const char* GetMessageLabel() const override;

    uint8_t GetSelectionSequence() const { return mSelectionSequence; }
    void SetSelectionSequence(uint8_t value) { mSelectionSequence = value; }
    bool GetAvailableWhenOut() const { return mAvailableWhenOut; }
    // Visits the payload's one field list through virtual calls.
    virtual void VisitFields(ZVFieldVisitor& visitor) = 0;
    // The label and the payload's fields as "name=value" pairs.
    std::string Dump() const;

    // The checks on simulation state that decide, on every machine alike,
    // whether the message may execute. The default asks nothing more than
    // the origin rule the wrappers apply to every message.
    virtual bool CheckExecution(const ZVExecutionContext& context, int actingPlayer) const;

protected:
    // The when-out flag is the catalogue's for the type: a message made to be
    // sent carries it; the factory clears it on the messages it imports.
    explicit ZVMessage(uint8_t type);
    ~ZVMessage() override;

    uint8_t mSelectionSequence = 0;

private:
    bool mAvailableWhenOut;
};

// The one field list of Derived serves the payload's size, export, import and
// dump. A received payload must also leave the whole message below one
// datagram.
template <class Derived>
class ZVMessageFields : public ZVMessage {
public:
    void VisitFields(ZVFieldVisitor& visitor) override { static_cast<Derived&>(*this).Fields(visitor); }

protected:
    explicit ZVMessageFields(uint8_t type) : ZVMessage(type) {}

    uint32_t PayloadSize() const override
    {
        ZVWireSizer sizer;
        Self().Fields(sizer);
        return sizer.GetSize();
    }
    void ExportPayload(NEWireWriter& out) const override
    {
        ZVWireOut archive(out);
        Self().Fields(archive);
    }
    bool ImportPayload(NEWireReader& in) override
    {
        ZVWireIn archive(in);
        static_cast<Derived&>(*this).Fields(archive);
        if (kneHeaderSize + in.GetPosition() >= kneDatagramLimit) in.Fail();
        return !in.GetFailed();
    }

private:
    // Sizing, writing and dumping only read the fields; one list serves them
    // and the reader, so it is not const.
    Derived& Self() const { return const_cast<Derived&>(static_cast<const Derived&>(*this)); }
};
