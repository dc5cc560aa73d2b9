// explorer/folder_tree_drop.h
//
// What a drop onto the folder tree offers: the blocks of the formats the dragged data carries
// (each null when not offered) and, for virtual files, where their contents come from. The
// tree's drop operations (CDirView::OnDragEnter ... OnDrop, folder_tree_drop.cpp) take it.
#pragma once

#include "core/clipboard_formats.h"

struct DropData {
    HGLOBAL hDrop = nullptr; // CF_HDROP
    HGLOBAL url = nullptr; // "UniformResourceLocator"
    HGLOBAL html = nullptr; // "HTML Format"
    HGLOBAL thumbnails = nullptr; // "GlimmoraThumbnailFormat"
    HGLOBAL fileGroupDescriptor = nullptr; // "FileGroupDescriptor"
    HGLOBAL fileName = nullptr; // "FileName"
    IDroppedFileContents* contents = nullptr; // the "FileContents" of the descriptor's files
};

// Virtual files only: a descriptor without dropped files, items or a file name.
BOOL IsVirtualFileDrop(const DropData& data);
// TRUE when one of the dropped folders is the target or holds it: such a drop would put a
// folder into itself.
BOOL DropsFolderIntoItself(const CStringArray& dropped, LPCTSTR target);
