// imagefile/image_file_services.h
//
// What the main library's start runs of the image-file layer with the settings (it adds both
// to the core's settings loaders and unloaders when the library is loaded).
#pragma once

// Installs the layer's services into the layers below it, builds the file-type table, loads
// the maker-note field tables and makes the image cache.
void LoadImageFileSettings();
// Lends the mosaic dialogs the metadata field groups and names and the 3D border (part of
// LoadImageFileSettings; tests of the dialogs call it alone).
void InstallMosaicImageServices();
// Frees the maker-note field tables and the image cache.
void UnloadImageFileSettings();
