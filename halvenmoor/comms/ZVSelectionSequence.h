#pragma once
// The selection sequence state of a communications object (the host or a
// client; both hold one): the sender's current one-byte number, the last
// number executed for each player number (0 to 16), the flag set while a
// selection is applied at once to the sender's fast-selection group, and the
// flag of a host migration in progress. One recursive lock guards it all; the
// world's lock, when both are needed, is taken first.

#include <cstdint>
#include <functional>
#include <mutex>

class ZVMessage;

class ZVSelectionSequence {
public:
    static constexpr uint32_t kPlayers = 17;

    // What the stamping step did to an outgoing message.
    enum class Stamp {
        kNone,     // not stamped (an engine message, or a selection while migrating)
        kCurrent,  // took the current number
        kAdvanced, // a selection: took the next number and was applied at once
        kDropped,  // a selection the host does not send while it plays a recording back
    };

    ZVSelectionSequence() = default;
    ZVSelectionSequence(const ZVSelectionSequence&) = delete;
    ZVSelectionSequence& operator=(const ZVSelectionSequence&) = delete;

    std::recursive_mutex& GetLock() { return mLock; }

    // Numbers 0, flags clear.
    void Reset();

    uint8_t GetCurrent() const;
    // The number of the last selection this machine applied at once (the
    // simulation's copy of the sequence follows the sender's).
    void SetCurrent(uint8_t value);
    // The last number executed for a player number; 0 for one out of range.
    uint8_t GetLastExecuted(uint32_t playerNumber) const;
    void SetLastExecuted(uint32_t playerNumber, uint8_t value);
    bool GetIsApplyingFastSelection() const;
    bool GetIsMigrating() const;
    void SetIsMigrating(bool migrating);

    // The stamping step of a game message about to be sent. A selection
    // message takes the next number (255 wraps to 0) and is handed to
    // applyFastSelection under the lock with the applying flag set; any other
    // game message takes the current number. While a migration is in
    // progress selections are not stamped; when the host plays a recording
    // back only types 72 and 75 go on.
    Stamp StampOutgoing(ZVMessage& message, bool hostIsPlayingBack,
                        const std::function<void(ZVMessage&)>& applyFastSelection);

private:
    mutable std::recursive_mutex mLock;
    uint8_t mCurrent = 0;
    uint8_t mLastExecuted[kPlayers] = {};
    bool mApplyingFastSelection = false;
    bool mMigrating = false;
};
