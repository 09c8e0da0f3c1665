#pragma once
// The graphics-testing hook. Callers keep their counter and flag calls; this
// base counts nothing and reports every flag enabled.

#include <utility>

class ESPGraphicsTestingCheckerBase {
public:
    virtual ~ESPGraphicsTestingCheckerBase();
    virtual unsigned long GetCounterForType(std::pair<unsigned long, unsigned long>) const { return 0; }
    virtual void SetCounterForType(std::pair<unsigned long, unsigned long>, unsigned long) {}
    virtual bool GetIsEnabled(unsigned long) const { return true; }
    virtual void SetFlagState(unsigned long, bool) {}
};
