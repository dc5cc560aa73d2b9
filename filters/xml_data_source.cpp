// filters/xml_data_source.cpp
//
// The XML dataset data source: the writer of the dataset file and the expat content handler
// that reads it (or any XML file) back into records.
#include "filters/internal/xml_data_source.h"

#include "filters/internal/bstr_text.h"
#include "filters/internal/field_record.h"

#include <expat.h>

#include <cstdio>
#include <ctime>
#include <new>
#include <optional>

namespace corvacnv {

namespace {

std::optional<LONG> g_testBias; // set by tests only, before any export

// Changes only the ASCII letters, whatever the locale. Bytes of multi-byte UTF-8 characters are
// 0x80 or above and stay as they are, so the length never changes and accented letters keep their
// case.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

// One UTF-8 character at text[i]: its code point and length; U+FFFD and 1 for a bad byte.
char32_t DecodeUtf8(std::string_view text, size_t i, size_t& length)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    length = 1;
    if (c < 0x80)
        return c;
    // The lead byte gives the length. A continuation byte (0x80 to 0xBF) cannot start a character,
    // and a sequence cut off by the end of the text counts as a bad byte.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > text.size())
        return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that leaves 3, and 3 << 6 | 0x29 is U+00E9.
    char32_t cp = c & (0x3F >> (n - 1));
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = cp << 6 | (b(i + k) & 0x3F);
    }
    // Set only once the whole sequence has passed. A real U+FFFD therefore has length 3 and a bad
    // byte length 1, which is how the callers tell them apart.
    length = n;
    return cp;
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStartChar(char32_t c)
{
    // XML also allows a colon here. It is left out because LocalName cuts names at the colon on
    // reading, so a field name containing one would not come back whole.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// ---- the expat side

struct ParseContext {
    // Lives on the stack of Parse for the length of one parse and owns neither pointer. The two
    // flags tell Parse why a handler stopped the parser, which the status of XML_Parse alone does
    // not.
    CXmlDataSource* source;
    XML_Parser parser;
    bool entitiesDeclared = false;
    bool outOfMemory = false; // a handler could not keep what it read
};

// Runs a handler without letting an exception into the parser's C frames.
template <class F> void Guarded(void* data, F&& handler)
{
    auto* context = static_cast<ParseContext*>(data);
    try {
        handler(*context->source);
    } catch (...) {
        // Whatever was thrown is reported as lack of memory. Stopping with XML_FALSE cannot be
        // resumed, so XML_Parse returns an error and Parse leaves its loop.
        context->outOfMemory = true;
        XML_StopParser(context->parser, XML_FALSE);
    }
}

std::string_view LocalName(const XML_Char* name)
{
    // Drops a namespace prefix, so x:entity is handled as entity. The view points into the
    // parser's own text and is good only during the callback; the handlers copy what they keep.
    std::string_view n(name);
    const size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char**)
{
    Guarded(data, [&](CXmlDataSource& source) { source.OnStartElement(LocalName(name)); });
}

void XMLCALL EndElement(void* data, const XML_Char* name)
{
    Guarded(data, [&](CXmlDataSource& source) { source.OnEndElement(LocalName(name)); });
}

void XMLCALL Characters(void* data, const XML_Char* text, int length)
{
    Guarded(data, [&](CXmlDataSource& source) {
        source.OnCharacters(std::string_view(text, static_cast<size_t>(length)));
    });
}

// Any entity declaration ends the parse: nothing declared in a document is ever expanded
// or fetched.
void XMLCALL EntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
    const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto* context = static_cast<ParseContext*>(data);
    // Set before the stop, so that Parse can answer KDX_E_XML_ENTITIES and not
    // KDX_E_XML_MALFORMED.
    context->entitiesDeclared = true;
    XML_StopParser(context->parser, XML_FALSE);
}

int XMLCALL ExternalEntityReference(
    XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    // XML_STATUS_ERROR is zero, which expat takes as a failed reference and ends the parse with an
    // error.
    return XML_STATUS_ERROR;
}

// Files written by the product on Windows name their code page ("windows-1252"), which the
// parser does not know by itself. Bytes the code page leaves undefined stand for the C1
// control of the same number, as the system's own conversion gives them.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    static const int kHigh[32]
        = { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
              0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };
    if (!EqualsNoCase(name, "windows-1252") && !EqualsNoCase(name, "cp1252"))
        return XML_STATUS_ERROR;
    // Only 0x80 to 0x9F differ from the code point of the same number: byte 0x80 becomes 0x20AC,
    // while 0x41 and 0xE9 stay themselves. No entry is negative, so every byte is a whole
    // character and no convert function is needed.
    for (int i = 0; i < 256; ++i)
        info->map[i] = i >= 0x80 && i < 0xA0 ? kHigh[i - 0x80] : i;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

// ---- text forms

std::string EscapeXmlText(std::string_view text)
{
    // Walks the text by characters, not bytes, so that a character XML forbids is replaced as a
    // whole by one U+FFFD.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const char32_t c = DecodeUtf8(text, i, length);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // A parser turns a literal CR or CRLF into LF. Written as a reference the '\r' survives,
        // so "a\r\nb" comes back unchanged and FieldEnd has nothing to add to it.
        case '\r':
            out += "&#13;";
            break;
        default:
            // A bad byte also decodes to U+FFFD, but with length 1. Copying it would make the file
            // invalid UTF-8, so the encoded U+FFFD is written in its place.
            if (IsXmlChar(c) && !(c == 0xFFFD && length == 1))
                out.append(text.substr(i, length));
            else
                out += "\xEF\xBF\xBD";
        }
        i += length;
    }
    return out;
}

std::string ElementNameOfField(std::string_view name)
{
    // Makes a valid element name in lower case: "Place Taken" becomes place_taken. GetFieldCount
    // runs the custom field names through here again to match them with the elements, so both
    // sides depend on the same rules.
    std::string lowered = Lower(name);
    for (char& c : lowered) {
        if (c == ' ')
            c = '_';
    }
    std::string out;
    for (size_t i = 0; i < lowered.size();) {
        size_t length = 1;
        const char32_t c = DecodeUtf8(lowered, i, length);
        const bool first = out.empty();
        // A character that may stand in a name but not begin one is kept behind an underscore:
        // "2nd Owner" becomes _2nd_owner. Any other one is replaced by the underscore alone.
        if (first && !IsNameStartChar(c)) {
            out += '_';
            if (IsNameChar(c) && !(c == 0xFFFD && length == 1))
                out.append(lowered.substr(i, length));
        } else if (IsNameChar(c) && !(c == 0xFFFD && length == 1)) {
            out.append(lowered.substr(i, length));
        } else {
            out += '_';
        }
        i += length;
    }
    if (out.empty())
        return "_";
    // A field named like the dataset's own elements would end its entity early on reading.
    for (const char* reserved : { "kdxdataset", "table-entities", "table-categories",
             "table-customfields", "entity", "category", "customfield" }) {
        if (out == reserved)
            return "_" + out;
    }
    return out;
}

std::string FormatTimeStamp(const SYSTEMTIME& t, LONG bias)
{
    // The time is written as given, in local time, and the bias in minutes only becomes the
    // suffix: 300 gives -05:00, -330 gives +05:30 and 0 gives Z.
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned(t.wYear),
        unsigned(t.wMonth), unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute),
        unsigned(t.wSecond));
    std::string out = text;
    if (bias == 0)
        return out + "Z";
    const LONG offset = -bias; // the bias is UTC minus local time
    // Splitting the magnitude keeps a minus sign out of the minutes; the sign is written once, in
    // front.
    const LONG magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', long(magnitude / 60),
        long(magnitude % 60));
    return out + text;
}

void CXmlDataSource::SetBiasForTesting(const LONG* bias)
{
    // Null removes the override, and Start asks the system for the bias again.
    g_testBias = bias ? std::optional<LONG>(*bias) : std::nullopt;
}

// ---- creation

CXmlDataSource::CXmlDataSource(bool write, std::string path)
    : m_write(write)
    , m_path(std::move(path))
{
}

CXmlDataSource::~CXmlDataSource()
{
    // Completes an export that was let go without Close, but only if a transfer began and no write
    // failed. No closing tags are added here, as Stop writes them, and the result of the commit is
    // lost.
    if (m_write && m_output.IsOpen() && !m_output.Failed() && m_transferred)
        m_output.Commit();
}

HRESULT CXmlDataSource::CreateWriter(const std::string& path, IKdxDataSource** out)
{
    *out = nullptr;
    CXmlDataSource* source = nullptr;
    try {
        source = new CXmlDataSource(true, path);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ComPtr<IKdxDataSource> held = ComPtr<IKdxDataSource>::Adopt(source);
    // As HRESULT_FROM_WIN32(0) would be S_OK, a missing error code is replaced by a real one.
    if (!source->m_output.Open(path))
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED);
    *out = held.Detach();
    return S_OK;
}

HRESULT CXmlDataSource::CreateReader(const std::string& path, IKdxDataSource** out)
{
    *out = nullptr;
    // Opens the file only to report a missing or locked one at once. The handle is not kept: Parse
    // opens the path again when Start is called and has its own error for it.
    HANDLE probe = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    CloseHandle(probe);
    try {
        *out = new CXmlDataSource(false, path);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- the data source

STDMETHODIMP CXmlDataSource::Start()
{
    // A reader loads the whole file into memory here, so fields, categories and records can be
    // asked for only after Start. A writer puts out the head of the file, which must come before
    // the category and custom field tables and the first SaveRecord.
    if (!m_write)
        return Parse();
    m_transferred = true;
    m_entitiesPending = true;
    m_entitiesOpen = false;
    if (!m_output.IsOpen())
        return S_OK;
    SYSTEMTIME now;
    GetLocalTime(&now);
    LONG bias = 0;
    if (g_testBias) {
        bias = *g_testBias;
    } else {
        // tzset must run first, as it fills in timezone. That counts seconds while FormatTimeStamp
        // wants minutes: 18000 becomes 300 and is written as -05:00.
        tzset();
        bias = static_cast<LONG>(timezone / 60); // seconds west of UTC in standard time
    }
    // The file is UTF-8, which is the system's ANSI code page here, and so it says so.
    Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Line("<kdxdataset creator=\"Glimmora\" version=\"1.9\" created=\"" + FormatTimeStamp(now, bias)
        + "\">");
    // The results of the single lines are not looked at; the output is asked once at the end
    // whether a write failed.
    return m_output.Failed() ? KDX_E_WRITE_FAULT : S_OK;
}

STDMETHODIMP CXmlDataSource::Stop()
{
    if (!m_write)
        return S_OK;
    if (m_output.IsOpen()) {
        // The table is open only if SaveRecord opened it, so an export without records has no
        // table-entities element at all.
        if (m_entitiesOpen)
            Line("</table-entities>");
        Line("</kdxdataset>");
    }
    // Declared fields and categories do not outlast a transfer; they must be given again after
    // another Start. The file itself is not committed until Close.
    m_entitiesPending = true;
    m_entitiesOpen = false;
    m_fields.clear();
    m_categories.clear();
    return m_output.Failed() ? KDX_E_WRITE_FAULT : S_OK;
}

STDMETHODIMP CXmlDataSource::Close()
{
    if (!m_write || !m_output.IsOpen())
        return S_OK;
    // Let go before any transfer (the export's options were cancelled): the old file stays.
    if (!m_transferred) {
        m_output.Discard();
        return S_OK;
    }
    return m_output.Commit() ? S_OK : KDX_E_WRITE_FAULT;
}

STDMETHODIMP CXmlDataSource::WriteCategories(BSTR bstrCats)
{
    if (!bstrCats || !m_write || !m_output.IsOpen())
        return S_OK;
    try {
        // Takes a list such as "Trees;;Sea;" and skips the empty pieces, so Trees gets cat-1 and
        // Sea cat-2. This must come before the records, because SaveRecord looks the ids up in
        // m_categories and leaves the entity table open.
        const std::string text = Utf8FromBstr(bstrCats);
        Line("<table-categories>");
        size_t start = 0;
        // Uses <= because a piece may end at the end of the text. The step after that piece puts
        // start at size + 1, which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start) {
                const std::string piece = text.substr(start, end - start);
                // Numbers follow the size of m_categories, so a second call goes on counting and
                // no id is used twice before Stop clears the list.
                const int number = static_cast<int>(m_categories.size()) + 1;
                m_categories.emplace_back(piece, number);
                Line("<category id=\"cat-" + std::to_string(number) + "\">" + EscapeXmlText(piece)
                    + "</category>");
            }
            start = end + 1;
        }
        Line("</table-categories>");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return m_output.Failed() ? KDX_E_WRITE_FAULT : S_OK;
}

STDMETHODIMP CXmlDataSource::WriteCustomFields(BSTR bstrFields)
{
    if (!bstrFields || !m_write || !m_output.IsOpen())
        return S_OK;
    try {
        // Splits the list like WriteCategories, but only writes it. In a writer, whether a field
        // is custom is decided by nCustom in CreateField, not by this table.
        const std::string text = Utf8FromBstr(bstrFields);
        Line("<table-customfields>");
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(';', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                Line("<customfield>" + EscapeXmlText(text.substr(start, end - start))
                    + "</customfield>");
            start = end + 1;
        }
        Line("</table-customfields>");
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return m_output.Failed() ? KDX_E_WRITE_FAULT : S_OK;
}

STDMETHODIMP CXmlDataSource::GetCategories(BSTR* pbstrCats)
{
    if (!pbstrCats)
        return E_INVALIDARG;
    // Builds the form WriteCategories takes, with a semicolon after every name, the last one
    // included: "Trees;Sea;". No categories give E_FAIL, not an empty string.
    std::string text;
    for (const auto& category : m_categories)
        text += category.first + ";";
    if (text.empty())
        return E_FAIL;
    return ReturnText(text, pbstrCats);
}

STDMETHODIMP CXmlDataSource::GetCustomFields(BSTR* pbstrFields)
{
    if (!pbstrFields)
        return E_INVALIDARG;
    std::string text;
    for (const auto& name : m_customNames)
        text += name + ";";
    if (text.empty())
        return E_FAIL;
    return ReturnText(text, pbstrFields);
}

STDMETHODIMP CXmlDataSource::GetFieldCount(LONG* plCount)
{
    if (!plCount)
        return E_INVALIDARG;
    // The first call after the parse turns the collected names into m_fields, and until then
    // GetFieldName finds nothing in a reader. Clearing m_nameOrder makes later calls skip this.
    if (!m_write && !m_nameOrder.empty()) {
        // A custom field is known by its name in the custom fields table, which the writer
        // turned into the element name the same way.
        std::set<std::string> customElements;
        for (const auto& name : m_customNames)
            customElements.insert(Lower(ElementNameOfField(name)));
        // The position in m_nameOrder is the number GiveNumber handed out, so these fields match
        // the numbers in the records.
        for (size_t i = 0; i < m_nameOrder.size(); ++i) {
            const bool custom = customElements.count(Lower(m_nameOrder[i])) > 0;
            m_fields.emplace(static_cast<int>(i), std::make_pair(m_nameOrder[i], custom));
        }
        m_nameOrder.clear();
        m_nameMap.clear();
    }
    *plCount = static_cast<LONG>(m_fields.size());
    return S_OK;
}

STDMETHODIMP CXmlDataSource::GetFieldName(int iNumber, BSTR* pbstrName)
{
    if (!pbstrName)
        return E_INVALIDARG;
    const auto it = m_fields.find(iNumber);
    if (it == m_fields.end())
        return S_FALSE;
    return ReturnText(it->second.first, pbstrName);
}

STDMETHODIMP CXmlDataSource::GetNextRecord(IKdxRecord** ppRecord)
{
    if (!ppRecord)
        return E_INVALIDARG;
    // The end of the records is E_FAIL here, unlike the text data source, which answers S_OK and
    // leaves *ppRecord alone. The list keeps its records; only m_next moves, and nothing sets it
    // back.
    if (m_next >= m_records.size())
        return E_FAIL;
    return m_records[m_next++].CopyTo(ppRecord);
}

STDMETHODIMP CXmlDataSource::CreateRecord(IKdxRecord** ppRecord)
{
    if (!ppRecord)
        return E_INVALIDARG;
    *ppRecord = CFieldRecord::Create();
    return *ppRecord ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CXmlDataSource::SaveRecord(IKdxRecord* pRecord, LONG* plResult)
{
    if (plResult)
        *plResult = KDX_RESULT_SOURCE;
    if (!pRecord)
        return E_INVALIDARG;
    m_transferred = true;
    if (!m_write || !m_output.IsOpen())
        return E_FAIL;
    try {
        // Opened with the first record and not in Start, so that the category and custom field
        // tables can be written in between. It stays open until Stop.
        if (m_entitiesPending) {
            Line("<table-entities>");
            m_entitiesPending = false;
            m_entitiesOpen = true;
        }
        std::string entity = "<entity>\n";
        LONG position = 0;
        int number = 0;
        BSTR value = nullptr;
        HRESULT hr;
        while ((hr = pRecord->GetNextField(&position, &number, &value)) == S_OK) {
            const std::string text = Utf8FromBstr(value);
            SysFreeString(value);
            value = nullptr;
            const auto field = m_fields.find(number);
            // Empty values and numbers without a declared field leave no element, so on reading
            // the record has no value for them.
            if (text.empty() || field == m_fields.end())
                continue;
            // Goes into the tags without escaping, because CreateField stored it as
            // ElementNameOfField made it.
            const std::string& element = field->second.first;
            // Only the built-in field gets ids; a custom field that happens to be called
            // categories is written like any other.
            if (!field->second.second && EqualsNoCase(element, "categories")) {
                // The ids come from the names as they are, before escaping, so a category
                // named A&B is found.
                std::string ids;
                size_t start = 0;
                while (start <= text.size()) {
                    size_t end = text.find(';', start);
                    if (end == std::string::npos)
                        end = text.size();
                    const std::string_view piece(text.data() + start, end - start);
                    // Takes the first entry that matches, ignoring ASCII case. With Trees as cat-1
                    // and Sea as cat-2, "sea;trees" gives "cat-2 cat-1". A name missing from the
                    // table gets no id but stays in the element's text.
                    for (const auto& [name, id] : m_categories) {
                        if (!piece.empty() && EqualsNoCase(name, piece)) {
                            ids += (ids.empty() ? "cat-" : " cat-") + std::to_string(id);
                            break;
                        }
                    }
                    start = end + 1;
                }
                entity += "<categories idrefs=\"" + ids + "\">" + EscapeXmlText(text)
                    + "</categories>\n";
            } else {
                entity += "<" + element + ">" + EscapeXmlText(text) + "</" + element + ">\n";
            }
        }
        pRecord->ResetPosition(position);
        if (FAILED(hr))
            return hr;
        // The entity is built in memory and written in one go, so a record whose walk fails leaves
        // no half-written entity in the file.
        entity += "</entity>";
        if (!Line(entity))
            return KDX_E_WRITE_FAULT;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (plResult)
        *plResult = KDX_RESULT_OK;
    return S_OK;
}

STDMETHODIMP CXmlDataSource::CreateField(int iIndex, BSTR bstrName, LONG nCustom)
{
    // A field without a name is accepted but not stored, so SaveRecord later passes over its
    // values.
    if (!bstrName)
        return S_OK;
    try {
        m_fields.emplace(
            iIndex, std::make_pair(ElementNameOfField(Utf8FromBstr(bstrName)), nCustom != 0));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// ---- reading

HRESULT CXmlDataSource::Parse()
{
    if (m_parsed)
        return S_OK;
    // Set before any work, so a second Start cannot append the same records again. It returns
    // S_OK, whatever the first one gave.
    m_parsed = true;
    HANDLE file = CreateFile(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        CloseHandle(file);
        return E_OUTOFMEMORY;
    }
    ParseContext context { this, parser };
    // The handlers receive this address on every call, so the context must live until the parser
    // is freed below.
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, StartElement, EndElement);
    XML_SetCharacterDataHandler(parser, Characters);
    XML_SetEntityDeclHandler(parser, EntityDeclaration);
    XML_SetExternalEntityRefHandler(parser, ExternalEntityReference);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(parser, UnknownEncoding, nullptr);

    HRESULT hr = S_OK;
    try {
        m_records.reserve(1000);
        std::vector<char> block(65536);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
                hr = HRESULT_FROM_WIN32(30L); // ERROR_READ_FAULT
                break;
            }
            // The empty read at the end of the file is passed on as the final piece. Only then can
            // the parser notice elements left open, so the loop must not stop before this call.
            if (XML_Parse(parser, block.data(), static_cast<int>(got), got == 0) != XML_STATUS_OK) {
                // A stop by a handler and bad XML both arrive here as an error; the flags are
                // asked first, and what remains is malformed input.
                hr = context.outOfMemory       ? E_OUTOFMEMORY
                    : context.entitiesDeclared ? KDX_E_XML_ENTITIES
                                               : KDX_E_XML_MALFORMED;
                break;
            }
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        // Covers only the allocations made in this block, since exceptions in the handlers end in
        // Guarded. Both ways lead to the clean-up below, and records read before an error stay in
        // m_records.
        hr = E_OUTOFMEMORY;
    }
    XML_ParserFree(parser);
    CloseHandle(file);
    return hr;
}

int CXmlDataSource::NumberOf(const std::string& name)
{
    const auto it = m_nameMap.find(Lower(name));
    return it == m_nameMap.end() ? -1 : it->second;
}

int CXmlDataSource::GiveNumber(const std::string& name)
{
    // Numbers names from 0 in the order they first appear, without regard to ASCII case, and keeps
    // the first spelling: Title, Author, title give 0, 1, 0.
    const std::string key = Lower(name);
    const auto it = m_nameMap.find(key);
    if (it != m_nameMap.end())
        return it->second;
    const int number = static_cast<int>(m_nameOrder.size());
    m_nameOrder.push_back(name);
    m_nameMap.emplace(key, number);
    return number;
}

void CXmlDataSource::OnStartElement(std::string_view element)
{
    // Follows two kinds of file. Until a kdxdataset element appears, every element is numbered as
    // a possible field. Inside a dataset the flags tell which table is open and whether an item in
    // it is, and only elements within an entity are numbered.
    const std::string name(element);
    m_name = name;
    // Text that stood before a child element is dropped here, so only the innermost element keeps
    // its text.
    m_text.clear();
    if (!m_inDataset) {
        m_inDataset = EqualsNoCase(name, "kdxdataset");
        if (!m_inDataset) {
            GiveNumber(name);
            m_inItem = true;
            return;
        }
    }
    if (m_inEntities) {
        if (m_inItem)
            GiveNumber(name);
        else
            m_inItem = EqualsNoCase(name, "entity");
    } else if (m_inCategories) {
        if (!m_inItem)
            m_inItem = EqualsNoCase(name, "category");
    } else if (m_inCustomFields) {
        if (!m_inItem)
            m_inItem = EqualsNoCase(name, "customfield");
    } else {
        m_inEntities = EqualsNoCase(name, "table-entities");
        if (!m_inEntities) {
            m_inCategories = EqualsNoCase(name, "table-categories");
            if (!m_inCategories)
                m_inCustomFields = EqualsNoCase(name, "table-customfields");
        }
    }
}

void CXmlDataSource::OnCharacters(std::string_view text)
{
    // After an end tag m_name is empty, so the line breaks and indentation between elements are
    // not collected.
    if (!m_inItem || m_name.empty())
        return;
    // The parser may deliver one text in several pieces, hence the append. Among the entities the
    // name must have a number, which keeps out the white space directly inside an entity element.
    if ((m_inEntities && NumberOf(m_name) >= 0)
        || (!m_inEntities && (!m_inDataset || m_inCategories || m_inCustomFields)))
        m_text.append(text);
}

void CXmlDataSource::OnEndElement(std::string_view element)
{
    const std::string name(element);
    if (!m_inDataset) {
        // In a plain XML file an element that ends right after its own start is a field, and one
        // that ends after its children closes a record. For
        // <list><item><title>x</title></item></list>, title gives the value, item the record, and
        // list finds no values left and adds nothing.
        if (EqualsNoCase(name, m_name)) {
            GiveNumber(m_name);
            FieldEnd();
        } else {
            RecordEnd();
        }
    } else if (EqualsNoCase(name, "entity")) {
        m_inItem = false;
        RecordEnd();
    } else if (EqualsNoCase(name, "category")) {
        // The ids in the file are not read; names read back carry 0, since only a writer uses the
        // number.
        if (!m_text.empty())
            m_categories.emplace_back(m_text, 0);
        m_inItem = false;
    } else if (EqualsNoCase(name, "customfield")) {
        if (!m_text.empty())
            m_customNames.insert(m_text);
        m_inItem = false;
    } else if (EqualsNoCase(name, "table-entities")) {
        m_inEntities = false;
    } else if (EqualsNoCase(name, "table-categories")) {
        m_inCategories = false;
    } else if (EqualsNoCase(name, "table-customfields")) {
        m_inCustomFields = false;
    } else if (EqualsNoCase(name, m_name)) {
        FieldEnd();
    }
    // With the name cleared, the end of the enclosing element cannot be taken for the end of a
    // field.
    m_name.clear();
    m_text.clear();
}

void CXmlDataSource::FieldEnd()
{
    const int number = NumberOf(m_name);
    if (number < 0 || m_text.empty())
        return;
    std::string text;
    text.reserve(m_text.size());
    // The parser hands over line breaks as '\n', and the records get "\r\n": "a\nb" becomes
    // "a\r\nb". A '\n' that already follows a '\r', written as &#13;, is left alone.
    for (size_t i = 0; i < m_text.size(); ++i) {
        if (m_text[i] == '\n' && i > 0 && m_text[i - 1] != '\r')
            text += '\r';
        text += m_text[i];
    }
    m_values.emplace(number, std::move(text));
}

void CXmlDataSource::RecordEnd()
{
    // An element that held no values makes no record, so an empty entity is not counted.
    if (m_values.empty())
        return;
    auto* record = new CFieldRecord();
    // Holds the record from the start, so it is released if storing a value throws.
    ComPtr<IKdxRecord> held = ComPtr<IKdxRecord>::Adopt(record);
    for (auto& [number, value] : m_values)
        record->SetValue(number, std::move(value));
    // Emptied for the next record; a value left behind would turn up in it.
    m_values.clear();
    m_records.push_back(std::move(held));
}

} // namespace corvacnv
