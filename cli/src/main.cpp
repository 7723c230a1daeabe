/*
 * Prepares the heap, then returns the result of kelo::entry as exit status.
 */
#include "heap.h"
#include "program.h"

int main(int argc, char** argv) {
  kelo::prepare_heap();
  return kelo::entry(argc, argv);
}
