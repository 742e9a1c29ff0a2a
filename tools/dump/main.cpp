#include <cstdio>
#include <iostream>

#include "excel/open_error.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::cerr << "soronea-dump: not built yet\n";
    return 2;
}
