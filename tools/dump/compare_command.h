#pragma once

// soronea-dump --compare FILE1 FILE2 S1 S2 [--criteria ...] [--same-file] [--summary]; argv[0] is "--compare".
int runCompareCommand(int argc, char** argv);
