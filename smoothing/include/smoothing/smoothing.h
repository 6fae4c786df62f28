// Smoothing: depth post-filters as a Sorrel pipeline stage.
// Including this header brings in the whole public interface.
#pragma once

#include <smoothing/smoothing_params.h>
#include <smoothing/smoothing_thread.h>
#include <smoothing/version.h>
