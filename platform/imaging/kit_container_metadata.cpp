// platform/imaging/kit_container_metadata.cpp
//
// What a HEIF or AVIF container holds beside its picture: the EXIF block (found where it lies
// in the file, for the readers that edit it in place), the colour profile and the XMP packet.
// The container is read through libheif, loaded on first use; the bytes are sniffed first so
// that other formats never load it.
#include "platform/imaging/codecs/kit_codec.h"
#include "platform/imaging/kit_file.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace glimmora::kit;

int KitFindContainerExif(const BYTE* data, size_t size, size_t* offset, size_t* length)
{
    if (!data || !offset || !length)
        return KIT_ERROR_INV_PARAMETER;
    if (!kHeifCodec.sniff(data, size))
        return KIT_ERROR_FILE_FORMAT;
    std::vector<BYTE> tiff;
    int rc;
    try {
        rc = HeifExif(data, size, &tiff);
    } catch (const std::bad_alloc&) {
        rc = KIT_ERROR_NO_MEMORY;
    }
    if (rc != KIT_SUCCESS)
        return rc;
    // The library hands out a copy; the readers of the file want its place, so the copy is
    // looked for in the file (a block stored in pieces is not found, and counts as none).
    const auto at = std::search(data, data + size, tiff.begin(), tiff.end());
    if (at == data + size)
        return KIT_ERROR_BAD_TIFF_TAG;
    *offset = size_t(at - data);
    *length = tiff.size();
    return KIT_SUCCESS;
}

int KitReadContainerIcc(const BYTE* data, size_t size, BYTE* buffer, size_t bufferSize)
{
    if (!data || (!buffer && bufferSize))
        return KIT_ERROR_INV_PARAMETER;
    if (!kHeifCodec.sniff(data, size))
        return KIT_ERROR_FILE_FORMAT;
    std::vector<BYTE> profile;
    int rc;
    try {
        rc = HeifIcc(data, size, &profile);
    } catch (const std::bad_alloc&) {
        rc = KIT_ERROR_NO_MEMORY;
    }
    if (rc != KIT_SUCCESS)
        return rc;
    if (buffer)
        std::memcpy(buffer, profile.data(), std::min(bufferSize, profile.size()));
    return int(std::min<size_t>(profile.size(), 0x7FFFFFFF));
}

int KitReadContainerXmp(const BYTE* data, size_t size, size_t most, std::vector<BYTE>* packet)
{
    if (!data || !packet)
        return KIT_ERROR_INV_PARAMETER;
    packet->clear();
    if (!kHeifCodec.sniff(data, size))
        return KIT_ERROR_FILE_FORMAT;
    try {
        return HeifXmp(data, size, most, packet);
    } catch (const std::bad_alloc&) {
        packet->clear();
        return KIT_ERROR_NO_MEMORY;
    }
}
