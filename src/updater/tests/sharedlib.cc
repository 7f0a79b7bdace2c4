// A shared library of this machine: ELF, but not a program.
extern "C" int corvane_test_shared_symbol() { return 1; }
