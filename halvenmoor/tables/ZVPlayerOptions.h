#pragma once
// The game-setup entry of one player slot: who plays it, the player's name,
// civilisation, colour and team and a few further settings. The game options
// hold sixteen of them in slot order, under the options' read-write lock.
// The lobby and the player-information messages change single fields ("kind"
// below is the code of the message that changes a field).

#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFile;

class ZVPlayerOptions {
public:
    ZVPlayerOptions() = default;
    ZVPlayerOptions(const ZVPlayerOptions&) = default;
    ZVPlayerOptions& operator=(const ZVPlayerOptions& other);

    // Saved form: player type, name, ping, entry value, colour, team, the
    // kind-4 value, the three flags (a byte each), civilisation. The first
    // failing code of the file layer ends it and is returned.
    long Save(FSFile& file) const;
    // Reads the same form; afterwards the saved player type is the player
    // type, whatever the result.
    long Load(FSFile& file);

    template <class Archive>
    void VisitFields(Archive& a)
    {
        a(mPlayerType);
        a(mPlayerName);
        a(mPing);
        a(mEntryValue);
        a(mColor);
        a(mTeam);
        a(mKind4Value);
        a(mLocalFlag);
        a(mKind5Flag);
        a(mOpenFlag);
        a(mCivilization);
    }

    uint32_t mPlayerType = 3;       // kind 0; 1 the single-player human, 0 a computer, 3 nobody
    uint32_t mSavedPlayerType = 3;  // the player type when the record was loaded
    uint32_t mCivilization = 1;     // kind 7
    UWideString mPlayerName;
    float mPing = 0.0f;             // kind 1
    uint32_t mSessionValue = 0;     // kind 8; set when a player joins; not saved
    uint32_t mEntryValue = 0;       // the entry a prepared record is copied into
    uint32_t mColor = 0;            // kind 2; colour index (0..16)
    uint32_t mTeam = 0;             // kind 3
    uint32_t mKind4Value = 0;       // kind 4
    uint32_t mTransientValue = 0;   // copied, not saved
    uint8_t mLocalFlag = 0;
    uint8_t mKind5Flag = 0;         // kind 5
    uint8_t mOpenFlag = 1;

    // The entry every reset entry is copied from.
    static const ZVPlayerOptions& GetDefault();
};
