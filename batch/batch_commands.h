// batch/batch_commands.h
//
// The batch commands of the thumbnail windows (the predefined scenarios, the scenario editor
// and the saved scenarios), installed into the mosaic views when the main library loads.
#pragma once

// Installs them (again); the library's start does it once.
void InstallBatchCommands();
