// QN_UNOPTIMISED: a function attribute that keeps a test subject unoptimised, every local in its
// stack slot, in GCC's word or clang's.
#pragma once

#if defined(__clang__)
#define QN_UNOPTIMISED optnone
#else
#define QN_UNOPTIMISED optimize("O0")
#endif
