// Symbol export control for the Smoothing shared library.
//
// The library is built with hidden visibility; only declarations marked
// SMOOTHING_API are part of its binary interface.
#pragma once

#define SMOOTHING_API __attribute__((visibility("default")))
