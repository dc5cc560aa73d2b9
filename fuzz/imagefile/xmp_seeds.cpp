// fuzz/imagefile/xmp_seeds.cpp
//
// Seeds of the XMP fuzzer, written into the folder it is given: packets in the RDF forms
// writers use, and the same packet in a JPEG's APP1 segment, a WebP's "XMP " chunk and a
// JPEG XL container's "xml " box.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

using namespace glimmora::fuzz;

namespace {

// Assembles two XMP packets from a shared head and tail, saves each bare, then wraps the element
// form for JPEG and WebP and the attribute form for JPEG XL. The container lengths are computed
// from the packet, so they follow a change to its text. The head stops inside the rdf:Description
// start tag, which lets one packet add attributes and close it with "/>" while the other goes on
// with ">" and child elements.
const std::string kHead = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description rdf:about=\"\" "
                          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                          "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                          "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"";
const std::string kTail = "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

std::string Be32(size_t v)
{
    return { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
}

std::string Le32(size_t v)
{
    return { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
}

int MakeSeeds(const std::string& folder)
{
    const std::string attributes
        = kHead + " xmp:Rating=\"4\" exif:DateTimeOriginal=\"2021-03-04T05:06:07+01:00\"/>" + kTail;
    const std::string elements = kHead
        + "><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Fish &amp; chips "
          "&#xE9;</rdf:li></rdf:Alt></dc:description><dc:subject><rdf:Bag><rdf:li>sea</rdf:li>"
          "<rdf:li>sand</rdf:li></rdf:Bag></dc:subject><xmp:CreateDate>2020-01-02</xmp:CreateDate>"
          "<![CDATA[ignored]]><!-- a comment --></rdf:Description>"
        + kTail;
    WriteAll(folder + "/attributes.xmp", attributes);
    WriteAll(folder + "/elements.xmp", elements);

    // The explicit 29 keeps the zero byte that ends the identifier.
    const std::string name("http://ns.adobe.com/xap/1.0/\0", 29);
    // The segment length counts its own two bytes but not the marker: a 1000-byte packet would
    // give 1031, stored as 04 07. It must stay within 65535.
    const size_t length = 2 + name.size() + elements.size();
    std::string jpeg = std::string("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF)
        + name + elements + std::string("\xFF\xD9", 2);
    WriteAll(folder + "/app1.jpg", jpeg);

    std::string chunk = "XMP " + Le32(elements.size()) + elements;
    // RIFF pads odd chunks to an even length. The pad byte is left out of the chunk's own size but
    // counted in the RIFF size below.
    if (elements.size() & 1)
        chunk += '\0';
    WriteAll(folder + "/chunk.webp", "RIFF" + Le32(4 + chunk.size()) + "WEBP" + chunk);

    const std::string signature("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12);
    // A box size includes its 8-byte header: size, type, brand, version and one compatible brand,
    // 4 bytes each, make 20.
    const std::string type = Be32(20) + "ftypjxl " + Be32(0) + "jxl ";
    WriteAll(
        folder + "/box.jxl", signature + type + Be32(8 + attributes.size()) + "xml " + attributes);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_xmp", MakeSeeds);
