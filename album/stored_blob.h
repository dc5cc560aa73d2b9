// album/stored_blob.h
//
// Records of other subsystems that the album stores without looking inside: the search
// criteria ("SEARCH", the saved filters, "search.sav") and the slideshow profiles
// ("SLIDESHOW", "SL_PROPERTIES"). The storage functions take any CObject whose Serialize
// reads and writes the record's own stored form. Until those subsystems are built, a
// CStoredBlob stands for such a record: it keeps the bytes from where it starts to the end
// of its stream and writes them back unchanged.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/object.h"

#include <vector>

class CStoredBlob : public CObject {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            if (!bytes.empty())
                ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            return;
        }
        bytes.clear();
        BYTE buffer[4096];
        for (;;) {
            const UINT n = ar.Read(buffer, sizeof(buffer));
            bytes.insert(bytes.end(), buffer, buffer + n);
            if (n < sizeof(buffer))
                break;
        }
    }

    std::vector<BYTE> bytes;
    // The version word that preceded the record in its stream, where the stream has one;
    // written back with the bytes so that a record of an older form keeps its label.
    DWORD version = 0x10009;
};

// A record that can read an older stored form of itself (the version word already read).
class IOlderFormReader {
public:
    virtual void SerializeOlderForm(CArchive& ar, DWORD version) = 0;

protected:
    ~IOlderFormReader() = default;
};
