/*
 * Hands the command line to RMUMain and returns its result.
 */
#include "tools/brindle/RMULoad.h"

int main(int argc, char** argv)
{
    return RMUMain(argc, argv);
}
