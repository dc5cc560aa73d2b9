// batch/batch_services.h
//
// What batch processing gives the core when the main library starts.
#pragma once

// Installs the list of saved scenarios that the frames' "&Batch Scenarios" popup shows.
void LoadBatchSettings();
