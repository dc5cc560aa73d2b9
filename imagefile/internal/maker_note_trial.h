// imagefile/internal/maker_note_trial.h
//
// Offering a maker note to each maker's decoder in turn until one takes it, shared by the
// readers that decode notes from an open file and from a path.
#pragma once

#include "imagefile/metadata/maker_notes.h"

namespace imagefile {

// TRUE once `decode` returned S_OK for a decoder; a decoder that cannot be made is skipped.
template <class Decode> BOOL DecodeWithEachMaker(Decode decode)
{
    for (auto create : { CreateMinoltaMakerNoteDecoder, CreateCanonMakerNoteDecoder }) {
        IMakerNoteDecoder* raw = nullptr;
        if (FAILED(create(&raw)))
            continue;
        ComPtr<IMakerNoteDecoder> decoder = ComPtr<IMakerNoteDecoder>::Adopt(raw);
        if (decode(*decoder) == S_OK)
            return TRUE;
    }
    return FALSE;
}

} // namespace imagefile
