// The first header byte belongs to the transport: a client's input that
// arrives with the transport's key byte there is relayed in the host's tick,
// and recorded, with 0 in its place, whatever key each send drew.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/tests/NETestMessages.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Export(const NEMessage& message)
{
    Bytes bytes(message.ExportSize());
    EXPECT_EQ(message.ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes.size());
    return bytes;
}

// The tick the host sends after taking one input that came with `key`.
Bytes TickRelaying(unsigned char key)
{
    NEMessageRef<> input(new NETestInput(42, "walk"));
    Bytes datagram = Export(*input);
    datagram[0] = key;
    NEMessage* received = NEMessage::ConvertMemoryToMessage(datagram.data(), static_cast<uint32_t>(datagram.size()));
    EXPECT_NE(received, nullptr);
    if (received == nullptr) return {};
    received->SetOriginatingSlot(3);
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(7, 1, 20, false, false));
    EXPECT_EQ(tick->AddPlayerInput(received), 0);
    return Export(*tick);
}

TEST(TransportByte, ARelayedInputCarriesNoneOfTheTransportsKey)
{
    RegisterTestMessages();
    const Bytes plain = TickRelaying(0);
    ASSERT_FALSE(plain.empty());
    for (unsigned char key : {0x01, 0x5C, 0x80, 0xFF}) {
        SCOPED_TRACE(int(key));
        const Bytes relayed = TickRelaying(key);
        EXPECT_EQ(relayed, plain);
        // Neither the tick's nor its input's first byte.
        NEMessageRef<> back(NEMessage::ConvertMemoryToMessage(relayed.data(), static_cast<uint32_t>(relayed.size())));
        ASSERT_TRUE(back);
        NEMessage* input = nullptr;
        ASSERT_EQ(static_cast<NEMCommunicationsTick*>(back.Get())->GetPlayerInput(0, input), 0);
        EXPECT_EQ(Export(*input)[0], 0);
        EXPECT_EQ(input->GetOriginatingSlot(), 3);
    }
}

} // namespace
