#include <cstdio>

#include "corvane/error/ESError.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Halvenmoor: the engine library is loaded (native error slot %lu).\n",
                ESGetNativeError());
    std::printf("The game's start-up sequence is not built yet; nothing more to run.\n");
    return 0;
}
