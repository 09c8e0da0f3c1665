#include "corvane/graphics/GEModelLegacy.h"

#include "corvane/graphics/GEModel.h"

long GEModelLegacyReader::Read(GEModel&, FSFileSpec&, std::map<unsigned long, long>&, unsigned short,
                               unsigned short, unsigned long)
{
    // Older records are not read yet.
    return 9;
}
