// imagefile/metadata/xmp_reader.cpp
//
// A scanner of the XML the XMP packets use, just enough for their RDF forms: elements, their
// attributes with namespaces resolved, text, CDATA, comments and processing instructions. A
// document type declaration is refused rather than skipped: it is the only way in to entities
// of the packet's own (and to files they name).
#include "imagefile/metadata/xmp_reader.h"

#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Names are matched by these full namespace strings, byte for byte, after Resolve has replaced the
// prefix. A packet may therefore bind any prefix it likes to them, while a namespace that differs
// by one character is a different one.
constexpr const char kRdfNs[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char kDcNs[] = "http://purl.org/dc/elements/1.1/";
constexpr const char kXmpNs[] = "http://ns.adobe.com/xap/1.0/";
constexpr const char kExifNs[] = "http://ns.adobe.com/exif/1.0/";
constexpr const char kPhotoshopNs[] = "http://ns.adobe.com/photoshop/1.0/";
constexpr const char kXmlNs[] = "http://www.w3.org/XML/1998/namespace";

// Deeper nesting than any writer's packet: refused, so a hostile one cannot grow the stack.
constexpr size_t kMostDepth = 256;
// Namespace declarations in scope at once: writers use a few dozen; a packet of thousands
// would make every name's lookup a long walk.
constexpr size_t kMostBindings = 512;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Writes one code point as one to four UTF-8 bytes; the first byte's high bits tell the length and
// each later byte carries six bits. For 0xE9 the second branch gives 0xC0 | 3 = 0xC3, then 0x80 |
// 0x29 = 0xA9. The last branch takes everything from 0x10000 up, so the caller must keep v at or
// below 0x10FFFF, as Decode does.
void AppendUtf8(unsigned long v, std::string* out)
{
    if (v < 0x80) {
        out->push_back(char(v));
    } else if (v < 0x800) {
        out->push_back(char(0xC0 | (v >> 6)));
        out->push_back(char(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out->push_back(char(0xE0 | (v >> 12)));
        out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out->push_back(char(0x80 | (v & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (v >> 18)));
        out->push_back(char(0x80 | ((v >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out->push_back(char(0x80 | (v & 0x3F)));
    }
}

// Text or an attribute value with its references replaced; false for an unknown entity, a bad
// character reference or a '<' where none may stand.
bool Decode(const char* b, const char* e, std::string* out)
{
    while (b < e) {
        if (*b == '<')
            return false;
        if (*b != '&') {
            out->push_back(*b++);
            continue;
        }
        // A reference must close within this run of text. The distance limit allows at most 11
        // characters between '&' and ';', enough for the longest code point written plainly
        // ("#x10FFFF"), and stops a stray '&' from pairing with a far-off semicolon.
        const char* semi = static_cast<const char*>(std::memchr(b, ';', size_t(e - b)));
        if (!semi || semi - b > 12)
            return false;
        const std::string name(b + 1, semi);
        if (name == "lt")
            out->push_back('<');
        else if (name == "gt")
            out->push_back('>');
        else if (name == "amp")
            out->push_back('&');
        else if (name == "quot")
            out->push_back('"');
        else if (name == "apos")
            out->push_back('\'');
        else if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const size_t first = hex ? 2 : 1;
            if (first >= name.size())
                return false;
            unsigned long v = 0;
            for (size_t i = first; i < name.size(); ++i) {
                const char c = name[i];
                int d;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    return false;
                // "&#65;" goes 6, then 6 * 10 + 5 = 65, which is 'A'. Testing the limit after each
                // digit keeps v small enough that the next multiplication cannot overflow, however
                // many leading zeros or digits follow.
                v = v * (hex ? 16 : 10) + unsigned(d);
                if (v > 0x10FFFF)
                    return false;
            }
            // Zero and the surrogate range 0xD800 to 0xDFFF are not characters XML allows, and
            // surrogates have no valid UTF-8 form.
            if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
                return false;
            AppendUtf8(v, out);
        } else {
            return false;
        }
        b = semi + 1;
    }
    return true;
}

// One value found in the packet. A simple property fills text; one holding an Alt, Bag or Seq
// fills items, one entry for each li, and its text is then normally just the trimmed white space
// between the tags, so empty. Readers test items first.
struct Property {
    std::string ns, local;
    std::string text;
    std::vector<std::pair<std::string, std::string>> items; // (language, text)
};

// The part an element plays in the RDF nesting: Description, then a property, then a container,
// then its items. StartTag derives it from the element's name and its parent's role; whatever does
// not fit this path is kOther, and its text is dropped.
enum class Role { kOther, kDescription, kProperty, kContainer, kItem };

// One open element. qname is kept as written because the end tag must repeat it exactly, while ns
// and local are the resolved name used to give the role. scopeSize is the length of m_scope before
// this element's own declarations, so that Close can drop them.
struct Frame {
    std::string qname;
    std::string ns, local;
    size_t scopeSize = 0;
    Role role = Role::kOther;
    std::string lang;
    Property property; // kProperty: what it gathers; kItem: its text in property.text
};

// Walks the packet once from front to back, keeping open elements on m_stack and the namespace
// declarations in force on m_scope. StartTag pushes a frame, Run adds text to the top one, and
// Close pops it and hands its value on to the owning property or to m_found. Call Run once, and
// use Found only if it returned true, since a failed run may leave some properties behind. The
// scanner reads the caller's buffer in place, so the buffer must outlive the run; Found returns a
// reference into the scanner.
class Scanner {
public:
    Scanner(const char* data, size_t size)
        : m_p(data)
        , m_end(data + size)
    {
    }

    bool Run()
    {
        static const char kBom[] = "\xEF\xBB\xBF";
        if (m_end - m_p >= 3 && std::memcmp(m_p, kBom, 3) == 0)
            m_p += 3;
        bool sawRoot = false;
        while (m_p < m_end) {
            if (*m_p != '<') {
                const char* lt
                    = static_cast<const char*>(std::memchr(m_p, '<', size_t(m_end - m_p)));
                const char* e = lt ? lt : m_end;
                std::string text;
                if (!Decode(m_p, e, &text))
                    return false;
                // Outside the root element only white space may stand, such as a line break after
                // a processing instruction; other text there makes the packet malformed.
                if (m_stack.empty()) {
                    if (!Trimmed(text).empty())
                        return false;
                } else {
                    Frame& top = m_stack.back();
                    // Text is appended rather than assigned because comments, CDATA sections and
                    // child elements split it into several runs. Only the innermost element
                    // receives it, so text in a kOther child does not reach the property around
                    // it.
                    if (top.role == Role::kProperty || top.role == Role::kItem)
                        top.property.text += text;
                }
                m_p = e;
                continue;
            }
            if (StartsWith("<?")) {
                if (!SkipPast("?>"))
                    return false;
            } else if (StartsWith("<!--")) {
                if (!SkipPast("-->"))
                    return false;
            } else if (StartsWith("<![CDATA[")) {
                // The section's content starts after the nine characters of its opening. SkipPast
                // leaves m_p behind "]]>", so the content ends at m_p - 3. It is copied without
                // Decode, because '&' and '<' stand for themselves in CDATA.
                const char* b = m_p + 9;
                if (!SkipPast("]]>") || m_stack.empty())
                    return false;
                Frame& top = m_stack.back();
                if (top.role == Role::kProperty || top.role == Role::kItem)
                    top.property.text.append(b, m_p - 3);
            } else if (StartsWith("<!")) {
                // This test must come after those for comments and CDATA, which also begin with
                // "<!".
                return false; // a document type declaration
            } else if (StartsWith("</")) {
                if (!EndTag())
                    return false;
            } else {
                if (!StartTag())
                    return false;
                sawRoot = true;
            }
        }
        // A packet cut off inside an element leaves frames on the stack and fails here, as does
        // one with no element at all.
        return sawRoot && m_stack.empty();
    }

    const std::vector<Property>& Found() const { return m_found; }

private:
    bool StartsWith(const char* s) const
    {
        const size_t n = std::strlen(s);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }

    // Moves just behind the next occurrence of s. When there is none, m_p stays put and the result
    // is false, which makes Run refuse an unterminated construct.
    bool SkipPast(const char* s)
    {
        const size_t n = std::strlen(s);
        const char* at = std::search(m_p, m_end, s, s + n);
        if (at == m_end)
            return false;
        m_p = at + n;
        return true;
    }

    void SkipSpace()
    {
        while (m_p < m_end && IsSpace(*m_p))
            ++m_p;
    }

    bool Name(std::string* name)
    {
        const char* b = m_p;
        // A zero byte ends a name too, since strchr also matches the terminator of its string.
        // Other characters are accepted unchecked; a name only has to be non-empty.
        while (m_p < m_end && !IsSpace(*m_p) && !std::strchr("/>=\"'<&", *m_p))
            ++m_p;
        if (m_p == b)
            return false;
        name->assign(b, m_p);
        return true;
    }

    // Splits a name at its first colon and finds its namespace by walking m_scope from the back,
    // so the innermost declaration of a prefix wins. A name without a prefix takes the default
    // namespace if it is an element's, but none if it is an attribute's, as XML namespaces define
    // it.
    bool Resolve(const std::string& qname, bool attribute, std::string* ns, std::string* local)
    {
        const size_t colon = qname.find(':');
        if (colon == std::string::npos) {
            *local = qname;
            ns->clear();
            if (attribute)
                return true;
            for (size_t i = m_scope.size(); i-- > 0;)
                if (m_scope[i].first.empty()) {
                    *ns = m_scope[i].second;
                    break;
                }
            return true;
        }
        const std::string prefix = qname.substr(0, colon);
        *local = qname.substr(colon + 1);
        if (local->empty() || prefix.empty())
            return false;
        if (prefix == "xml") {
            *ns = kXmlNs;
            return true;
        }
        for (size_t i = m_scope.size(); i-- > 0;)
            if (m_scope[i].first == prefix) {
                *ns = m_scope[i].second;
                return true;
            }
        return false; // a prefix no declaration binds
    }

    // Reads a whole tag in stages: first the name and raw attributes, then the namespace
    // declarations, then the resolved names and the role. The order matters because a tag may use
    // a prefix in its own name, or in an earlier attribute, that it only declares in a later one.
    bool StartTag()
    {
        ++m_p;
        Frame frame;
        if (!Name(&frame.qname))
            return false;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool empty = false;
        for (;;) {
            SkipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                break;
            }
            if (*m_p == '/') {
                if (m_end - m_p < 2 || m_p[1] != '>')
                    return false;
                m_p += 2;
                empty = true;
                break;
            }
            std::string name;
            if (!Name(&name))
                return false;
            SkipSpace();
            if (m_p >= m_end || *m_p != '=')
                return false;
            ++m_p;
            SkipSpace();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const char quote = *m_p++;
            const char* close
                = static_cast<const char*>(std::memchr(m_p, quote, size_t(m_end - m_p)));
            if (!close)
                return false;
            std::string value;
            if (!Decode(m_p, close, &value))
                return false;
            m_p = close + 1;
            attributes.emplace_back(std::move(name), std::move(value));
        }
        if (m_stack.size() >= kMostDepth)
            return false;

        // Must be taken before this tag's declarations are added. Taken later, Close would leave
        // them in scope for the elements that follow.
        frame.scopeSize = m_scope.size();
        for (const auto& [name, value] : attributes) {
            if (name == "xmlns")
                m_scope.emplace_back("", value);
            else if (name.compare(0, 6, "xmlns:") == 0)
                m_scope.emplace_back(name.substr(6), value);
        }
        if (m_scope.size() > kMostBindings)
            return false;
        if (!Resolve(frame.qname, false, &frame.ns, &frame.local))
            return false;

        const Role parent = m_stack.empty() ? Role::kOther : m_stack.back().role;
        const bool rdf = frame.ns == kRdfNs;
        // A Description counts at whatever depth it stands, so one nested inside a property opens
        // a new set of properties. The other roles need the right parent, and an element inside a
        // Description that is in the RDF namespace itself is not a property.
        if (rdf && frame.local == "Description")
            frame.role = Role::kDescription;
        else if (parent == Role::kDescription && !rdf)
            frame.role = Role::kProperty;
        else if (parent == Role::kProperty && rdf
            && (frame.local == "Alt" || frame.local == "Bag" || frame.local == "Seq"))
            frame.role = Role::kContainer;
        else if (parent == Role::kContainer && rdf && frame.local == "li")
            frame.role = Role::kItem;
        frame.property.ns = frame.ns;
        frame.property.local = frame.local;

        for (const auto& [name, value] : attributes) {
            if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0)
                continue;
            std::string ns, local;
            if (!Resolve(name, true, &ns, &local))
                return false;
            if (ns == kXmlNs && local == "lang")
                frame.lang = value;
            else if (frame.role == Role::kDescription && !ns.empty() && ns != kRdfNs
                && ns != kXmlNs)
                m_found.push_back({ ns, local, value, {} });
        }

        m_stack.push_back(std::move(frame));
        // An empty element such as <dc:subject/> takes the same way out as one with an end tag:
        // its frame is pushed, then closed at once.
        return empty ? Close() : true;
    }

    bool EndTag()
    {
        m_p += 2;
        std::string name;
        if (!Name(&name))
            return false;
        SkipSpace();
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        // The names are compared as written, prefix included, so crossed or unbalanced tags are
        // refused. This also ensures that Close never pops an empty stack.
        if (m_stack.empty() || m_stack.back().qname != name)
            return false;
        return Close();
    }

    // Ends the innermost element: an item goes to its property, a property to what was found.
    bool Close()
    {
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        // Forgets the declarations this element made; those of the enclosing elements stay.
        m_scope.resize(frame.scopeSize);
        if (frame.role == Role::kItem && m_stack.size() >= 2) {
            // With the item popped, the top of the stack is its container and the property is the
            // one below. An li only becomes an item inside a container, and a container only
            // inside a property, so that frame is the right owner.
            Frame& owner = m_stack[m_stack.size() - 2];
            owner.property.items.emplace_back(frame.lang, Trimmed(frame.property.text));
        } else if (frame.role == Role::kProperty) {
            frame.property.text = Trimmed(frame.property.text);
            m_found.push_back(std::move(frame.property));
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
    std::vector<Frame> m_stack;
    std::vector<std::pair<std::string, std::string>> m_scope; // (prefix, namespace)
    std::vector<Property> m_found;
};

// Returns the first match in the order things were found, so with duplicates the earlier one wins:
// attributes are recorded when their Description opens, elements when they close. The pointer is
// into the vector and lasts as long as it does.
const Property* FindProperty(const std::vector<Property>& found, const char* ns, const char* local)
{
    for (const Property& p : found)
        if (p.ns == ns && p.local == local)
            return &p;
    return nullptr;
}

// A language alternative's default entry, else its first; a simple property's text.
std::string SingleText(const Property& p)
{
    if (p.items.empty())
        return p.text;
    for (const auto& [lang, text] : p.items)
        if (lang == "x-default")
            return text;
    return p.items.front().second;
}

int RatingOf(const std::string& text)
{
    // Whole numbers, as writers store them ("4"), also with a zero fraction ("4.0"); -1 is
    // "rejected", the highest 5.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const size_t digits = i;
    int v = 0;
    // Stopping once v reaches 100 avoids overflow on long numbers. "1000" stops at 100 with a
    // digit unread, so the end-of-text test turns it down; "4.5" fails there too, because only
    // zeros may follow the point.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100)
        v = v * 10 + (text[i++] - '0');
    if (i == digits)
        return -1;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] == '0')
            ++i;
    }
    if (i != text.size())
        return -1;
    if (negative)
        v = -v;
    // Out-of-range numbers and unreadable text give the same -1 as a stored "rejected"; callers
    // cannot tell them apart.
    return v >= -1 && v <= 5 ? v : -1;
}

} // namespace

// Clears values before anything else, so a refused packet leaves the defaults and not a previous
// file's data. A property the packet lacks also keeps its default, and TRUE means only that the
// packet was well formed, not that it held anything of use.
BOOL ParseXmpPacket(const char* data, size_t size, XmpValues* values)
{
    if (!values)
        return FALSE;
    *values = XmpValues();
    if (!data || size == 0 || size > kXmpPacketLimit)
        return FALSE;
    Scanner scanner(data, size);
    if (!scanner.Run())
        return FALSE;
    const std::vector<Property>& found = scanner.Found();
    if (const Property* p = FindProperty(found, kDcNs, "description"))
        values->description = SingleText(*p);
    if (const Property* p = FindProperty(found, kDcNs, "subject")) {
        for (const auto& item : p->items)
            if (!item.second.empty())
                values->keywords.push_back(item.second);
        // Keywords normally come as a list; a packet that stores them as plain text or as an
        // attribute gives that whole text as a single keyword, without splitting it.
        if (p->items.empty() && !p->text.empty())
            values->keywords.push_back(p->text);
    }
    if (const Property* p = FindProperty(found, kXmpNs, "Rating"))
        values->rating = RatingOf(Trimmed(SingleText(*p)));
    // The order is the preference: the EXIF capture date, then Photoshop's creation date, then the
    // XMP one. An entry that is empty or only white space does not end the search.
    for (const auto& [ns, local] : { std::pair { kExifNs, "DateTimeOriginal" },
             std::pair { kPhotoshopNs, "DateCreated" }, std::pair { kXmpNs, "CreateDate" } }) {
        const Property* p = FindProperty(found, ns, local);
        if (p && !Trimmed(SingleText(*p)).empty()) {
            values->dateTaken = Trimmed(SingleText(*p));
            break;
        }
    }
    return TRUE;
}

// Turns "2023-05-17T14:30:05+02:00" into "2023:05:17 14:30:05"; fractions and the zone offset are
// dropped without converting the time. A full date is required, so "2023-05" returns FALSE and
// leaves exif untouched. A missing time, or one without minutes, becomes 00:00:00, and missing
// seconds become 00.
BOOL XmpDateToExif(const std::string& xmp, std::string* exif)
{
    auto digits = [&](size_t at, size_t n) {
        if (at + n > xmp.size())
            return false;
        for (size_t i = at; i < at + n; ++i)
            if (xmp[i] < '0' || xmp[i] > '9')
                return false;
        return true;
    };
    auto dateSeparator = [&](size_t at) { return xmp[at] == '-' || xmp[at] == ':'; };
    // The length test must stand before the separator tests, which index the text without checking
    // bounds; digits checks its own range.
    if (!digits(0, 4) || xmp.size() < 10 || !dateSeparator(4) || !digits(5, 2) || !dateSeparator(7)
        || !digits(8, 2))
        return FALSE;
    std::string out = xmp.substr(0, 4) + ":" + xmp.substr(5, 2) + ":" + xmp.substr(8, 2);
    std::string hh = "00", mm = "00", ss = "00";
    if (xmp.size() > 10 && (xmp[10] == 'T' || xmp[10] == ' ') && digits(11, 2) && xmp.size() > 13
        && xmp[13] == ':' && digits(14, 2)) {
        hh = xmp.substr(11, 2);
        mm = xmp.substr(14, 2);
        if (xmp.size() > 16 && xmp[16] == ':' && digits(17, 2))
            ss = xmp.substr(17, 2);
    }
    *exif = out + " " + hh + ":" + mm + ":" + ss;
    return TRUE;
}

// --- Finding the packet in a file -------------------------------------------------------------

namespace {

// Reads the file by absolute position. If it cannot be opened the size stays 0, so callers see an
// empty file and need no separate test. Copying is disabled because each object closes its handle
// when destroyed.
class FileReader {
public:
    explicit FileReader(LPCSTR path)
        : m_file(
            CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
    {
        LARGE_INTEGER size {};
        if (m_file != INVALID_HANDLE_VALUE && GetFileSizeEx(m_file, &size))
            m_size = ULONGLONG(size.QuadPart);
    }
    ~FileReader()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    ULONGLONG Size() const { return m_size; }

    bool Read(ULONGLONG at, void* buffer, size_t n)
    {
        // Testing at first keeps m_size - at from wrapping, so positions and lengths taken
        // straight from the file can be passed in. The last test keeps the length within what the
        // DWORD cast can hold.
        if (m_file == INVALID_HANDLE_VALUE || at > m_size || n > m_size - at || n > 0x7FFFFFFF)
            return false;
        LARGE_INTEGER to {};
        to.QuadPart = LONGLONG(at);
        DWORD read = 0;
        return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)
            && ReadFile(m_file, buffer, DWORD(n), &read, nullptr) && read == n;
    }

    bool ReadPacket(ULONGLONG at, ULONGLONG n, std::string* packet)
    {
        // The length comes from the file, so it is held against the limit before memory is set
        // aside for it. On failure the packet is left empty.
        if (n == 0 || n > kXmpPacketLimit)
            return false;
        packet->resize(size_t(n));
        if (Read(at, packet->data(), size_t(n)))
            return true;
        packet->clear();
        return false;
    }

private:
    HANDLE m_file;
    ULONGLONG m_size = 0;
};

constexpr char kJpegXmpName[] = "http://ns.adobe.com/xap/1.0/"; // with its zero, 29 bytes

// Walks the marker segments from just after the two-byte start marker. The walk ends at the first
// XMP segment, at the picture data, at anything that is not a marker, or after 4096 steps, fill
// bytes included.
bool JpegPacket(FileReader& file, std::string* packet)
{
    ULONGLONG at = 2;
    for (int segments = 0; segments < 4096; ++segments) {
        BYTE m[4];
        if (!file.Read(at, m, 4) || m[0] != 0xFF)
            return false;
        if (m[1] == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (m[1] == 0xD9 || m[1] == 0xDA) // the picture's data: no metadata after it
            return false;
        // These markers stand alone, without a length field, so the two bytes after them already
        // belong to the next marker.
        if (m[1] == 0x01 || (m[1] >= 0xD0 && m[1] <= 0xD7)) {
            at += 2;
            continue;
        }
        // Big-endian, and it counts its own two bytes but not the marker. With a length of 100 the
        // next marker is 102 bytes on; in an XMP segment the packet starts at at + 4 + 29 and has
        // 100 - 2 - 29 = 69 bytes.
        const DWORD length = DWORD(m[2]) << 8 | m[3];
        if (length < 2)
            return false;
        // EXIF blocks use this marker as well, so the name decides; it is compared with its
        // terminating zero. A segment with another name is stepped over like any other.
        if (m[1] == 0xE1 && length - 2 > sizeof(kJpegXmpName)) {
            char name[sizeof(kJpegXmpName)];
            if (file.Read(at + 4, name, sizeof(name))
                && std::memcmp(name, kJpegXmpName, sizeof(name)) == 0)
                return file.ReadPacket(
                    at + 4 + sizeof(name), length - 2 - sizeof(kJpegXmpName), packet);
        }
        at += 2 + length;
    }
    return false;
}

// Walks the RIFF chunks after the 12-byte file header. Sizes are little-endian and leave out the
// 8-byte chunk header; odd ones are followed by a pad byte, so a chunk of 5 bytes advances by 8 +
// 5 + 1 = 14.
bool WebpPacket(FileReader& file, std::string* packet)
{
    ULONGLONG at = 12;
    for (int chunks = 0; chunks < 4096 && at + 8 <= file.Size(); ++chunks) {
        BYTE h[8];
        if (!file.Read(at, h, 8))
            return false;
        const ULONGLONG size = ULONGLONG(h[4]) | ULONGLONG(h[5]) << 8 | ULONGLONG(h[6]) << 16
            | ULONGLONG(h[7]) << 24;
        if (std::memcmp(h, "XMP ", 4) == 0)
            return file.ReadPacket(at + 8, size, packet);
        at += 8 + size + (size & 1);
    }
    return false;
}

// The top-level boxes of a JPEG XL container; its "xml " box holds the packet (a compressed
// "brob" box is not read).
bool JxlPacket(FileReader& file, std::string* packet)
{
    ULONGLONG at = 0;
    for (int boxes = 0; boxes < 4096 && at + 8 <= file.Size(); ++boxes) {
        BYTE h[16];
        if (!file.Read(at, h, 8))
            return false;
        // Big-endian, and unlike a RIFF size it includes the header. The value 1 means that the
        // real size follows in eight more bytes, and 0 that the box runs to the end of the file.
        ULONGLONG size
            = ULONGLONG(h[0]) << 24 | ULONGLONG(h[1]) << 16 | ULONGLONG(h[2]) << 8 | h[3];
        ULONGLONG header = 8;
        if (size == 1) {
            if (!file.Read(at + 8, h + 8, 8))
                return false;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | h[i];
            header = 16;
        } else if (size == 0) {
            size = file.Size() - at;
        }
        // Keeps size - header from wrapping and makes each step at least a header long, so the
        // walk always moves forward and stays within the file.
        if (size < header || size > file.Size() - at)
            return false;
        if (std::memcmp(h + 4, "xml ", 4) == 0)
            return file.ReadPacket(at + header, size - header, packet);
        at += size;
    }
    return false;
}

// A HEIF or AVIF file keeps the packet as an item of the container, wherever the writer put
// it: the kit (libheif) finds it in the file's bytes, read whole as for its EXIF block.
bool ContainerPacket(FileReader& file, std::string* packet)
{
    constexpr ULONGLONG kMostRead = ULONGLONG(512) << 20;
    // Tested before the buffer is allocated, as the whole file goes into memory.
    if (file.Size() > kMostRead)
        return false;
    std::vector<BYTE> bytes(size_t(file.Size()));
    if (!file.Read(0, bytes.data(), bytes.size()))
        return false;
    std::vector<BYTE> found;
    if (KitReadContainerXmp(bytes.data(), bytes.size(), kXmpPacketLimit, &found) != KIT_SUCCESS)
        return false;
    packet->assign(found.begin(), found.end());
    return !packet->empty();
}

} // namespace

// Picks the container by its first bytes, never by the file's extension, and hands over to the
// reader for that kind. Once the arguments are accepted the packet is cleared, so on FALSE it is
// empty. Fewer than 12 bytes are refused because the signature tests look at that many.
BOOL ReadXmpPacket(LPCSTR path, std::string* packet)
{
    if (!path || !packet)
        return FALSE;
    packet->clear();
    FileReader file(path);
    BYTE head[64] = {};
    const size_t headSize = size_t(std::min<ULONGLONG>(file.Size(), sizeof(head)));
    if (headSize < 12 || !file.Read(0, head, headSize))
        return FALSE;
    if (head[0] == 0xFF && head[1] == 0xD8)
        return JpegPacket(file, packet);
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return WebpPacket(file, packet);
    if (std::memcmp(head, "\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12) == 0)
        return JxlPacket(file, packet);
    const int format = KitSniffFormat(head, headSize);
    if (format == KIT_FMT_HEIF || format == KIT_FMT_AVIF)
        return ContainerPacket(file, packet);
    return FALSE;
}

// Adds only the description and the date taken to the list; the other values are parsed but not
// used here. Returns TRUE only if a record was filled or added, so FALSE covers both an unreadable
// packet and one with nothing new.
BOOL AddXmpMetadata(LPCSTR path, CMetaTagList& list)
{
    std::string packet;
    XmpValues values;
    if (!ReadXmpPacket(path, &packet) || !ParseXmpPacket(packet.data(), packet.size(), &values))
        return FALSE;
    BOOL added = FALSE;
    auto add = [&](int id, const std::string& text) {
        if (text.empty())
            return;
        if (MetaFieldRecord* r = list.FindById(id)) {
            if (!r->text.IsEmpty())
                return; // the EXIF value wins
            r->text = text.c_str();
            r->flags |= kMetaTextMade;
            added = TRUE;
            return;
        }
        // A new record gets the text as bytes with the terminating zero counted in the length, the
        // way EXIF stores its text fields.
        std::string bytes = text;
        bytes.push_back('\0');
        const ExifFieldRow* row = FindExifFieldById(id);
        if (!row)
            return;
        AddMetaFieldRecord(list, *row, reinterpret_cast<const BYTE*>(bytes.data()),
            DWORD(bytes.size()), FALSE, TRUE, FALSE, TRUE);
        added = TRUE;
    };
    add(kMetaDescription, values.description);
    std::string date;
    if (XmpDateToExif(values.dateTaken, &date))
        add(kMetaDateTimeOriginal, date);
    return added;
}
