#pragma once
// Owns a manually reset event for the object it is part of.

class TSEvent;

class TSEventWrapper {
public:
    TSEventWrapper();
    ~TSEventWrapper();
    TSEventWrapper(const TSEventWrapper&) = delete;
    TSEventWrapper& operator=(const TSEventWrapper&) = delete;

    TSEvent* GetEvent() const { return mEvent; }

    TSEvent* mEvent = nullptr;
};
