#include <cstdio>

int main()
{
    std::puts("datakit: not built yet");
    return 0;
}
