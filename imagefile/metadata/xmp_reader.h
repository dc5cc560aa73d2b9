// imagefile/metadata/xmp_reader.h
//
// XMP, the RDF/XML packet today's cameras, phones and editors write beside (or instead of) the
// EXIF block: the few properties the album shows (description, keywords, rating, the date the
// picture was taken), read by a small scanner of the RDF forms writers use (properties as
// attributes of rdf:Description, or as elements holding text or an rdf:Alt / rdf:Bag /
// rdf:Seq of rdf:li). Packets over kXmpPacketLimit, damaged or truncated XML and any document
// type declaration (the way to external entities) are refused whole; only the five XML
// entities and character references are decoded.
#pragma once

#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr size_t kXmpPacketLimit = size_t(1) << 20;

struct XmpValues {
    std::string description; // dc:description, its x-default entry (else the first)
    std::vector<std::string> keywords; // dc:subject
    int rating = -1; // xmp:Rating; -1 when absent or not a number
    std::string dateTaken; // exif:DateTimeOriginal, else photoshop:DateCreated, else xmp:CreateDate
};

// FALSE (and values left empty) for a refused packet.
BOOL ParseXmpPacket(const char* data, size_t size, XmpValues* values);

// An XMP date ("2021-03-04T05:06:07+01:00", "2021-03-04", ...) as EXIF writes dates
// ("2021:03:04 05:06:07"); FALSE when it has no year, month and day.
BOOL XmpDateToExif(const std::string& xmp, std::string* exif);

// The XMP packet of a JPEG (its APP1 segment named "http://ns.adobe.com/xap/1.0/"), a WebP
// (its "XMP " chunk), a JPEG XL container (its "xml " box) or a HEIF/AVIF (its
// application/rdf+xml item). FALSE when the file has none or it is over the limit.
BOOL ReadXmpPacket(LPCSTR path, std::string* packet);

// Adds the records the file's XMP has and the list lacks (a value already read from EXIF wins):
// the description and the date taken. TRUE when a record was added.
BOOL AddXmpMetadata(LPCSTR path, CMetaTagList& list);
