// Start-up tuning of kelo's memory: called once by main before anything is
// allocated, on the main thread.
#pragma once

namespace kelo {

// Takes the run's allocations, large replies included, from one heap whose
// memory the kernel may back with 2 MB pages. A run lives for milliseconds,
// and on a busy or virtual machine each first touch of a 4 KB page costs
// 10-25 us: a year's export (two buffers of 9 MB) spent some 80 ms on them.
// Without transparent huge pages this changes nothing but where the memory
// comes from.
void prepare_heap();

}  // namespace kelo
