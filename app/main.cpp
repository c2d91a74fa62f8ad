#include <cstdio>

int main() {
    std::puts("Korvane: the core is built; there is no window yet.");
    return 0;
}
