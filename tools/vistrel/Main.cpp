#include "tools/vistrel/Vistrel.h"

// The command line is ignored; no window and no message are shown.
int main()
{
    return vistrel::Run();
}
