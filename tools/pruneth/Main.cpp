#include <cstdio>

int main()
{
    std::puts("pruneth: not built yet");
    return 0;
}
