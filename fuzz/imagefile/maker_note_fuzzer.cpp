// fuzz/imagefile/maker_note_fuzzer.cpp
//
// The maker-note decoders over arbitrary bytes: the first byte picks the byte order, the
// next two the note's length; the note comes next and the whole input is the file its
// blocks are read from (base offset 0).
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/metadata/maker_notes.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("note.bin");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (size < 3 || !glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    const BOOL motorola = data[0] & 1;
    const size_t length = std::min<size_t>(size - 3, size_t(data[1]) | (size_t(data[2]) << 8));
    const BYTE* note = data + 3;
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    for (auto create : { CreateMinoltaMakerNoteDecoder, CreateCanonMakerNoteDecoder }) {
        IMakerNoteDecoder* raw = nullptr;
        if (FAILED(create(&raw)))
            continue;
        ComPtr<IMakerNoteDecoder> decoder = ComPtr<IMakerNoteDecoder>::Adopt(raw);
        CMetaTagList list;
        MetaFieldRecord& make = list.AddTail();
        make.id = kMetaMake;
        make.text = "Canon";
        decoder->DecodeFromFile(file, note, DWORD(length), motorola, &list, 0);
        decoder->DecodeFromPath(path.c_str(), note, DWORD(length), motorola, &list, 0);
    }
    CloseHandle(file);
    return 0;
}
