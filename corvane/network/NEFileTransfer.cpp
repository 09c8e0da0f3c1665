// The host's side of file transfers: queued per slot, one chunk in flight
// per transfer, pumped by the transfer thread.

#include <cstring>

#include "corvane/network/NECommsInternal.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEFileTransfer.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TSEvent.h"

namespace {
// kMaxWaits and kResendEvery count pump passes over an unanswered message, not milliseconds;
// kProgressEvery is compared with NEGetTime differences.
constexpr uint32_t kMaxWaits = 1000;
constexpr uint32_t kResendEvery = 100;
constexpr uint32_t kProgressEvery = 2000;
constexpr uint32_t kOpenForReading = 1;
} // namespace

bool NEIsSafeTransferName(const char* name, uint32_t length)
{
    if (name == nullptr || length == 0 || length > kneMaxTransferNameLength) return false;
    if (name[0] == '.') return false; // no "..", no hidden names
    for (uint32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-' || c == ' ';
        if (!allowed) return false;
    }
    // strstr ignores length and reads up to the zero byte, so the name must be terminated;
    // NEParseTransferStart makes sure of that with its memchr.
    return std::strstr(name, "..") == nullptr;
}

bool NEParseTransferStart(const unsigned char* data, uint32_t size, uint32_t& outXferID, uint32_t& outTag,
                          UWideString& outName)
{
    // Nine bytes are two u32 fields and a zero byte. The id and tag are written before the name is
    // checked, so a false result may leave them changed, while outName is set only on success.
    if (data == nullptr || size < 9 || size > kneXferDataSize) return false;
    outXferID = NEGetU32(data);
    outTag = NEGetU32(data + 4);
    const auto* text = reinterpret_cast<const char*>(data + 8);
    const void* end = std::memchr(text, 0, size - 8);
    if (end == nullptr) return false;
    const auto length = static_cast<uint32_t>(static_cast<const char*>(end) - text);
    if (!NEIsSafeTransferName(text, length)) return false;
    outName = UWideString(text);
    return true;
}

long NESynchronousServer::XferFileToClient(const FSFileSpec& file, uint32_t tag, uint8_t slot, uint32_t& outXferID,
                                           bool flag)
{
    mMessageManager->LockTransfers();
    std::deque<NEXferRecord*>* list = mMessageManager->GetTransferList(slot);
    if (list == nullptr || slot == kneSlotHost) {
        mMessageManager->UnlockTransfers();
        return 3;
    }
    auto* record = new NEXferRecord(file, tag, slot, flag);
    record->mXferID = mMessageManager->TakeNextTransferID();
    list->push_back(record);
    // Read while the lock is still held: once it is released, the pump may finish the record and
    // delete it.
    outXferID = record->mXferID;
    mMessageManager->UnlockTransfers();
    mXferStuffWaitingToGoEvent->Set();
    return 0;
}

// Only marks the record; PumpRecord acts on the mark when the record is at the front of its slot's
// list. An id that is not queued changes nothing.
void NESynchronousServer::AbortXfer(uint32_t xferID)
{
    mMessageManager->LockTransfers();
    for (auto& [slot, list] : mMessageManager->GetTransferLists()) {
        for (NEXferRecord* record : list) {
            if (record->mXferID == xferID) record->mAbort = true;
        }
    }
    mMessageManager->UnlockTransfers();
}

void NESynchronousServer::SendXferMessage(NEXferRecord* record, uint8_t id, const void* data, uint32_t size,
                                          bool& outSlotGone)
{
    NEMessageRef<> message(new NEMXferMessage(id, data, size));
    message->SetOriginatingSlot(kneSlotHost);
    const uint32_t number = SendMessageTo(message.Get(), record->mSlot, true);
    outSlotGone = number == kneNoMessageNumber;
    // The record holds a reference to its latest message so that XferAwaitingAnswer can send the
    // same one again; the reference to the previous message is dropped here.
    record->mLastMessageNumber = number;
    if (record->mLastMessage != nullptr) record->mLastMessage->Dereference();
    record->mLastMessage = message.Release();
}

// The ring holds the last 50 tracked messages and the ticks take their share:
// a transfer message it has forgotten is not an answered one, so it is
// tracked afresh (the client answers a repeat again).
bool NESynchronousServer::XferAwaitingAnswer(NEXferRecord* record)
{
    if (record->mLastMessage == nullptr || record->mLastMessageNumber == kneNoMessageNumber) return false;
    const int32_t outstanding = mMessageManager->OutstandingOf(record->mLastMessageNumber);
    if (outstanding < 0) {
        // A negative count means the message is no longer tracked. It goes out again under a new
        // number, and its answer counts as still due.
        record->mLastMessageNumber = SendMessageTo(record->mLastMessage, record->mSlot, true);
        return record->mLastMessageNumber != kneNoMessageNumber; // else the slot is gone
    }
    return outstanding > 0;
}

// True when the record is finished and to be dropped.
bool NESynchronousServer::PumpRecord(NEXferRecord* record)
{
    // Each call moves the record one step. State 0 opens the file and sends the start message,
    // state 1 sends one chunk once the previous message is answered, and state 2 waits for the
    // closing message's answer before the record is dropped.
    bool gone = false;
    // Tested before the state, so an abort takes effect in any of them. Clearing the mark keeps
    // the message from being sent twice, and state 2 then waits for its answer with a fresh count.
    if (record->mAbort) {
        SendXferMessage(record, knexmAbort, nullptr, 0, gone);
        ReportXferStatus(record->mSlot, 100, record->mXferID, knexsClientFailed);
        record->mAbort = false;
        record->mState = 2;
        record->mWaitCount = 0;
        return false;
    }
    switch (record->mState) {
    case 0: {
        if (record->GetIsOpen()) record->Close();
        if (record->Open(kOpenForReading) != keseOK) return true;
        record->mBytesSent = 0;
        record->mState = 1;
        uint32_t length = 0;
        record->GetLength(length);
        record->mFileSize = length;
        unsigned char start[kneXferDataSize] = {};
        NEPutU32(start, record->mXferID);
        NEPutU32(start + 4, record->mTag);
        const UWideString& name = record->GetFile();
        // The limit leaves room for the 8 header bytes and the terminator, which the zeroed buffer
        // supplies. A 7-character name gives a message of 8 + 7 + 1 = 16 bytes.
        const uint32_t nameLength = std::min<uint32_t>(name.GetLength(), kneXferDataSize - 9);
        std::memcpy(start + 8, static_cast<const char*>(name), nameLength);
        SendXferMessage(record, knexmStart, start, 8 + nameLength + 1, gone);
        ++record->mWaitCount;
        // With the slot gone the file is closed and state 0 tries again on the next pass. The
        // count is kept between tries, so it can reach 1001 and turn the retries into an abort.
        if (gone) {
            if (record->mWaitCount > kMaxWaits) record->mAbort = true;
            record->mState = 0;
            record->Close();
        } else {
            ReportXferStatus(record->mSlot, 0, record->mXferID, knexsStarted);
        }
        return false;
    }
    case 1: {
        if (XferAwaitingAnswer(record)) {
            ++record->mWaitCount;
            // Counts of 100, 200 and so on up to 1000 resend the message; 1001 marks the record
            // for the abort branch of the next pass.
            if (record->mWaitCount > kMaxWaits) {
                record->mAbort = true;
                record->mState = 0;
            } else if (record->mWaitCount % kResendEvery == 0) {
                mMessageManager->Resend(record->mLastMessageNumber);
            }
            return false;
        }
        // Starting again from zero applies the wait limit to each message instead of the whole
        // file.
        record->mWaitCount = 0;
        unsigned char chunk[kneXferDataSize];
        unsigned long count = 0;
        const long read = record->Read(chunk, kneXferDataSize, count);
        if (read != keseOK) {
            SendXferMessage(record, knexmEnd, nullptr, 0, gone);
            ReportXferStatus(record->mSlot, 100, record->mXferID, knexsHostFailed);
            record->mState = 2;
            return false;
        }
        record->mBytesSent += static_cast<uint32_t>(count);
        SendXferMessage(record, knexmChunk, chunk, static_cast<uint32_t>(count), gone);
        if (gone) {
            SendXferMessage(record, knexmEnd, nullptr, 0, gone);
            ReportXferStatus(record->mSlot, 100, record->mXferID, knexsHostFailed);
            record->mState = 2;
            return false;
        }
        // A chunk that is not full ends the file. If the size is an exact multiple of
        // kneXferDataSize, the last full chunk does not end it and one more read is needed. The
        // end message goes out without waiting for the chunk's answer.
        if (count < kneXferDataSize) {
            SendXferMessage(record, knexmEnd, nullptr, 0, gone);
            ReportXferStatus(record->mSlot, 100, record->mXferID, knexsComplete);
            record->mState = 2;
        } else {
            const uint32_t now = NEGetTime();
            if (now - record->mLastProgressTime > kProgressEvery) {
                record->mLastProgressTime = now;
                // The product needs 64 bits: from 42,949,673 bytes sent, a 32-bit one would
                // overflow. The cap at 100 below covers a file that grows after its length was
                // taken.
                const uint64_t percent =
                    record->mFileSize == 0 ? 100 : static_cast<uint64_t>(record->mBytesSent) * 100 / record->mFileSize;
                ReportXferStatus(record->mSlot, static_cast<uint8_t>(std::min<uint64_t>(percent, 100)),
                                 record->mXferID, knexsProgress);
            }
        }
        return false;
    }
    default:
        // Once the count passes kMaxWaits the answer is no longer waited for, so a silent client
        // cannot keep the record, and the files queued behind it, for good.
        if (record->mWaitCount <= kMaxWaits && XferAwaitingAnswer(record)) {
            ++record->mWaitCount;
            if (record->mWaitCount % kResendEvery == 0) mMessageManager->Resend(record->mLastMessageNumber);
            return false;
        }
        if (record->GetIsOpen()) record->Close();
        return true;
    }
}

// Only the front record of each list is pumped, so files for one slot go one after another while
// different slots advance side by side. A pass that finishes the last transfer still returns true,
// because pending is set before pumping.
bool NESynchronousServer::PumpTransfers()
{
    bool pending = false;
    mMessageManager->LockTransfers();
    for (auto& [slot, list] : mMessageManager->GetTransferLists()) {
        if (list.empty()) continue;
        pending = true;
        NEXferRecord* record = list.front();
        if (PumpRecord(record)) {
            list.pop_front();
            delete record;
        }
    }
    mMessageManager->UnlockTransfers();
    return pending;
}
