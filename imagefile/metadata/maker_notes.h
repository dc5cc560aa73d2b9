// imagefile/metadata/maker_notes.h
//
// Maker-note decoders: the private "Maker note" (37500) directories of Minolta and Canon
// cameras turned into "(MN) ..." records of the file's CMetaTagList. The ids they use
// (234..256 shared, 284..317 Minolta, 384..393 Canon) are stored in album files and never
// change. A note is a small IFD whose offsets count from the TIFF header (the base); the
// blocks it points to are read from the file, each bounded by the file's size.
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

using MakerNoteRegistry = std::vector<std::unique_ptr<MetaFieldRecord>>;

// Reference-counted, reached only through this interface (QueryInterface answers E_NOTIMPL).
struct IMakerNoteDecoder : public IUnknown {
    // The path form opens the file itself, read-only, only when it needs a block.
    STDMETHOD(DecodeFromPath)
    (LPCSTR path, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base) PURE;
    STDMETHOD(DecodeFromFile)
    (HANDLE file, const BYTE* note, DWORD size, BOOL motorola, CMetaTagList* list, DWORD base) PURE;
    // Appends a description record (id, name, type) for every field the decoder makes,
    // skipping ids already registered. E_INVALIDARG for none.
    STDMETHOD(AddFieldDescriptions)(MakerNoteRegistry* registry) PURE;

protected:
    ~IMakerNoteDecoder() = default;
};

// A new decoder with one reference: E_INVALIDARG for a null out pointer, E_OUTOFMEMORY.
HRESULT CreateMinoltaMakerNoteDecoder(IMakerNoteDecoder** decoder);
HRESULT CreateCanonMakerNoteDecoder(IMakerNoteDecoder** decoder);

// The shared fields 234..256.
void RegisterBaseMakerNoteFields(MakerNoteRegistry& registry);

// Reads exactly size bytes at offset; FALSE for size 0, a seek that does not land there, or
// any shortfall.
BOOL ReadFileAt(HANDLE file, void* buffer, ULONGLONG offset, DWORD size);

// The record of the maker-note table row id: the list's first record with that id is reused
// (name and type set again), else one is appended. Null for an id the table does not know.
MetaFieldRecord* AddMakerNoteRecord(int id, CMetaTagList& list);
// The same with the caller's name and type; id -1 is never reused.
MetaFieldRecord* AddNamedMetaRecord(int id, LPCTSTR name, DWORD type, CMetaTagList& list);
