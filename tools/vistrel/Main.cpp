#include <cstdio>

int main()
{
    std::puts("vistrel: not built yet");
    return 0;
}
