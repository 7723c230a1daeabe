#include "program.h"

int main(int argc, char** argv) { return kelo::entry(argc, argv); }
