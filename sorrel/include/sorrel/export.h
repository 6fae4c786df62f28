// Symbol export control for the Sorrel shared library.
//
// The library is built with hidden visibility; only declarations marked
// SORREL_API are part of its binary interface.
#pragma once

#if defined(SORREL_STATIC_DEFINE)
#define SORREL_API
#else
#define SORREL_API __attribute__((visibility("default")))
#endif
