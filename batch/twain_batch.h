// batch/twain_batch.h
//
// Batch acquisition from the TWAIN source: every page the scanner delivers becomes a work
// item of the run ("001", "002", ...) that the processor takes through the scenario's
// every-image steps at once, so a long feeder stack never waits whole in memory.
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

class CBatchProcessor;
class CScenario;

// 0 success, 1 cancelled by the user, -2 failure (the error text goes to the run's log).
// With an item list set on the processor, the page items are kept there (their result files
// are what the acquisition wrote); without one they are deleted after processing.
int AcquireTwainBatch(HWND window, CBatchProcessor* processor, CScenario* scenario);
// One page: a work item for processor; 1 for the next page, 0 to stop. The page's pixels are
// freed here.
int TwainPageCallback(KitBitmap* page, void* processor);
