#pragma once
// The readers of model records of majors 1 to 4 (the header already read).

#include <map>

class FSFileSpec;
class GEModel;

class GEModelLegacyReader {
public:
    // Fills the model from the record after its header; the loader runs the
    // follow-up computations. 0, or the first failure (9 for bad content).
    static long Read(GEModel& model, FSFileSpec& file, std::map<unsigned long, long>& skippedFrames,
                     unsigned short major, unsigned short minor, unsigned long depth);
};
