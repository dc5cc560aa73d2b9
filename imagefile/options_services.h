// imagefile/options_services.h
//
// What the options dialog of the core reaches in this layer: the main library's start installs
// it with the settings (options_services.cpp adds it to the core's settings loaders when the
// library is loaded). A program that links the layer as a library, not whole, names it so that
// the file is linked at all.
#pragma once

// Lends the options dialog the image cache, the load resolutions, the raw pages, the open
// dialog, the movie check and the documents' template fields.
void LoadImageFileOptionsServices();
