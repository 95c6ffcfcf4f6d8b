// How the C library's heap keeps large blocks: the program's windows decode, scale and draw
// frame-sized pictures again and again, and a heap that hands each such block back to the system
// pays fresh zeroed pages for every frame.
#pragma once

// Large blocks (up to 32 MB) come from the heap and freed memory stays for reuse (up to 128 MB
// at the heap's top) instead of being returned to the system at each free. Called once, early
// in start-up; later calls change nothing.
void KeepLargeBlocksForReuse();
