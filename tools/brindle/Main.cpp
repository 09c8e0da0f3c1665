#include <cstdio>

int main()
{
    std::puts("brindle: not built yet");
    return 0;
}
