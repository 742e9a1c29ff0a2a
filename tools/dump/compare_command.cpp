#include "tools/dump/compare_command.h"

#include <iostream>

int runCompareCommand(int, char**) {
    std::cerr << "soronea-dump: --compare is not built yet\n";
    return 2;
}
