// filters/text_data_source.cpp
//
// The delimited text data source: the stored options, the line reader, the splitter, the
// line writer and the data source operations in both modes.
#include "filters/internal/text_data_source.h"

#include "filters/internal/bstr_text.h"
#include "filters/internal/field_record.h"
#include "filters/internal/filter_strings.h"
#include "filters/settings.h"

#include <cstdio>
#include <new>

namespace corvacnv {

// ---- options

TextOptions LoadTextOptions(const char* section)
{
    // Only the first character of each stored string is used. In the options a '\0' means "none":
    // the reader, the splitter and the line writer all test for it before they compare or write a
    // delimiter or qualifier.
    TextOptions o;
    o.delimiter = ReadSettingString(section, "Delimiter", ",")[0];
    o.customDelimiter = ReadSettingString(section, "DelimiterCustom", nullptr)[0];
    o.qualifier = ReadSettingString(section, "TextQualifier", "'")[0];
    o.firstRowNames = ReadSettingDword(section, "UseFirstLine", 1) ? 1 : 0;
    o.path = ReadSettingString(section, "LastFile", nullptr);
    return o;
}

void SaveTextOptions(const char* section, const TextOptions& options)
{
    // Turns the '\0' that means "none" into an empty string instead of a string holding a zero
    // byte. The path that LoadTextOptions takes from LastFile is not written here.
    const auto one = [](char c) { return std::string(c ? 1 : 0, c); };
    WriteSettingString(section, "Delimiter", one(options.delimiter).c_str());
    WriteSettingString(section, "DelimiterCustom", one(options.customDelimiter).c_str());
    WriteSettingString(section, "TextQualifier", one(options.qualifier).c_str());
    WriteSettingDword(section, "UseFirstLine", options.firstRowNames ? 1 : 0);
}

// ---- reading lines

CLineReader::CLineReader(char delimiter, char qualifier, Source source)
    : m_delimiter(delimiter)
    , m_qualifier(qualifier)
    , m_source(std::move(source))
    , m_block(kReadBlockBytes)
{
}

bool CLineReader::Fill()
{
    // A failed read is final: the source is not called again, so a later ReadLine cannot carry on
    // behind a gap in the data.
    if (m_failed)
        return false;
    DWORD got = 0;
    if (!m_source(m_block.data(), kReadBlockBytes, &got)) {
        m_failed = true;
        return false;
    }
    // A read of zero bytes still counts as success. It leaves m_left at 0, and ReadLine takes that
    // as the end of the data.
    m_at = 0;
    m_left = got;
    return true;
}

CLineReader::Result CLineReader::ReadLine(std::string& line)
{
    // Works through the block one character at a time and refills it when it runs out, so a line
    // may span many blocks. The qualifiers stay in the line, because SplitDelimitedLine needs them
    // to find the fields again.
    line.clear();
    // Quoting as the splitter sees it: a qualifier opens a quoted field only at the start of
    // a field, and inside one the next qualifier closes it (a doubled one reopens it at once).
    // A stray qualifier inside an unquoted field (O'Brien) is plain data, so it cannot swallow
    // the line breaks that follow it.
    bool fieldStart = true, quoted = false, justClosed = false;
    for (;;) {
        if (m_left == 0) {
            if (!Fill())
                return kReadFailed;
            // The line may hold text here when the file does not end with a line break, so a
            // caller must look at the line before it treats kLast as the end.
            if (m_left == 0)
                return kLast;
        }
        const char c = m_block[m_at++];
        --m_left;
        if (quoted) {
            if (m_qualifier && c == m_qualifier) {
                quoted = false;
                // Whether this qualifier really closes the field depends on the next character. In
                // 'a''b' the second one closes, the third reopens at once and the last closes
                // again, so a line break between them would still count as quoted.
                justClosed = true;
            }
        } else if (justClosed && c == m_qualifier) {
            quoted = true;
            justClosed = false;
        } else {
            justClosed = false;
            if (c == '\n') {
                // Only a '\r' directly before the line break is dropped, so CRLF and LF files give
                // the same lines. Line breaks inside quotes never get here and stay in the line as
                // they are.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return kLine;
            }
            if (m_qualifier && c == m_qualifier && fieldStart)
                quoted = true;
            // Without a delimiter the whole line is one field, so only its first character can
            // open a quoted field.
            fieldStart = m_delimiter ? c == m_delimiter : false;
        }
        // Tested before the character is added: a line of exactly kMaxLineBytes is accepted and
        // one more character fails. This also bounds the memory used when a quoted field is never
        // closed.
        if (line.size() >= kMaxLineBytes)
            return kTooLong;
        line += c;
    }
}

// ---- splitting and writing lines

std::vector<std::string> SplitDelimitedLine(std::string_view line, char delimiter, char qualifier)
{
    // Each pass takes one field and moves `at` behind the delimiter that ended it. An empty line
    // gives no fields at all. A delimiter at the very end adds no further field: "a," gives one
    // field, while ",a" gives an empty one and then a.
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        std::string text;
        bool last = false;
        if (qualifier && line[at] == qualifier) {
            // Looks for the closing qualifier and steps over doubled ones. For 'a''b',c the search
            // stops at 2, sees another at 3, goes on from 4 and ends at 5, so the raw text is a''b
            // and the next field starts at 7.
            size_t close = at + 1;
            for (;;) {
                close = line.find(qualifier, close);
                if (close == std::string_view::npos || close + 1 >= line.size()
                    || line[close + 1] != qualifier)
                    break;
                close += 2;
            }
            // With no closing qualifier, the rest of the line is the field and delimiters in it
            // are plain text.
            if (close == std::string_view::npos) {
                text = line.substr(at + 1);
                last = true;
            } else {
                text = line.substr(at + 1, close - at - 1);
                // Text between the closing qualifier and the next delimiter is dropped: 'a'xyz,b
                // gives a and b.
                const size_t next
                    = delimiter ? line.find(delimiter, close + 1) : std::string_view::npos;
                if (next == std::string_view::npos)
                    last = true;
                else
                    at = next + 1;
            }
        } else {
            const size_t next = delimiter ? line.find(delimiter, at) : std::string_view::npos;
            if (next == std::string_view::npos) {
                text = line.substr(at);
                last = true;
            } else {
                text = line.substr(at, next - at);
                at = next + 1;
            }
        }
        // Folds each doubled qualifier into one, so a''b becomes a'b. This undoes the doubling
        // done by FormatDelimitedLine, and it runs on unquoted fields too.
        if (qualifier) {
            std::string collapsed;
            collapsed.reserve(text.size());
            for (size_t i = 0; i < text.size(); ++i) {
                collapsed += text[i];
                if (text[i] == qualifier && i + 1 < text.size() && text[i + 1] == qualifier)
                    ++i;
            }
            text.swap(collapsed);
        }
        // Only the start of the first field is tested, so a 0x1A further along the line is data.
        // Callers tell this case from an empty line by the line itself, which is not empty here.
        if (fields.empty() && !text.empty() && text[0] == '\x1A')
            return {};
        fields.push_back(std::move(text));
        if (last)
            break;
    }
    return fields;
}

std::string FormatDelimitedLine(
    const std::vector<std::string>& texts, char delimiter, char qualifier)
{
    // With a qualifier every text is quoted, even an empty one, which keeps empty columns at the
    // end of a line readable: it's and an empty text become 'it''s',''. No texts at all give a
    // bare line break.
    std::string line;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0 && delimiter)
            line += delimiter;
        if (!qualifier) {
            line += texts[i];
            continue;
        }
        line += qualifier;
        for (char c : texts[i]) {
            line += c;
            if (c == qualifier)
                line += c;
        }
        line += qualifier;
    }
    line += "\r\n";
    return line;
}

// ---- the data source

CTextDataSource::CTextDataSource(bool write, const TextOptions& options)
    : m_write(write)
    , m_delimiter(options.EffectiveDelimiter())
    , m_qualifier(options.qualifier)
{
}

CTextDataSource::~CTextDataSource()
{
    // The result of Close is lost here, so a caller that must know whether the file was written
    // calls Close itself first.
    Close();
}

HRESULT CTextDataSource::CreateReader(HANDLE file, const TextOptions& options, IKdxDataSource** out)
{
    *out = nullptr;
    // From the call on, the file handle belongs to this method. It is closed by hand while there
    // is no object to hold it; once m_file is set, Close does it, also when an exception lets
    // `held` release the source.
    auto* source = new (std::nothrow) CTextDataSource(false, options);
    if (!source) {
        CloseHandle(file);
        return E_OUTOFMEMORY;
    }
    ComPtr<IKdxDataSource> held = ComPtr<IKdxDataSource>::Adopt(source);
    try {
        source->m_file = file;
        source->m_reader = std::make_unique<CLineReader>(
            source->m_delimiter, source->m_qualifier, [file](char* buffer, DWORD size, DWORD* got) {
                return ReadFile(file, buffer, size, got, nullptr) != FALSE;
            });
        // The first line as it stands: an empty one means no names (the writer leaves it
        // empty when no field was declared), not a line to skip.
        std::string line;
        const CLineReader::Result r = source->m_reader->ReadLine(line);
        std::vector<std::string> first;
        // Trouble in the first line does not make the creation fail. It is kept in m_readError,
        // and the first GetNextRecord returns it through NextFields.
        if (r == CLineReader::kReadFailed || r == CLineReader::kTooLong)
            source->m_readError
                = r == CLineReader::kTooLong ? KDX_E_LINE_TOO_LONG : KDX_E_READ_FAULT;
        else
            first = SplitDelimitedLine(line, source->m_delimiter, source->m_qualifier);
        // No fields from an empty file or from a 0x1A line mean there are no records either. An
        // empty first line that ends in a line break does not end anything, since records may
        // follow it.
        if (first.empty() && (r != CLineReader::kLine || !line.empty())
            && source->m_readError == S_OK)
            source->m_ended = true;
        if (!first.empty()) {
            if (options.firstRowNames) {
                for (size_t i = 0; i < first.size(); ++i)
                    source->m_names.emplace(static_cast<int>(i), first[i]);
            } else {
                // Without a line of names, each column of the first line gets a numbered name from
                // the resource format, counting from 1 while the field numbers count from 0. The
                // buffer cuts a name off at 63 characters.
                std::string format;
                LoadResourceString(IDS_FIELD_NAME, format);
                for (size_t i = 0; i < first.size(); ++i) {
                    char name[64];
                    std::snprintf(
                        name, sizeof name, format.c_str(), static_cast<unsigned long>(i + 1));
                    source->m_names.emplace(static_cast<int>(i), name);
                }
                // This line is already a record, and the reader cannot go back to it, so it is
                // kept for the first GetNextRecord.
                source->m_first = std::move(first);
                source->m_firstPending = true;
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *out = held.Detach();
    return S_OK;
}

HRESULT CTextDataSource::CreateWriter(
    const std::string& path, const TextOptions& options, IKdxDataSource** out)
{
    *out = nullptr;
    auto* source = new (std::nothrow) CTextDataSource(true, options);
    if (!source)
        return E_OUTOFMEMORY;
    ComPtr<IKdxDataSource> held = ComPtr<IKdxDataSource>::Adopt(source);
    // The fallback code matters: HRESULT_FROM_WIN32(0) is S_OK, which would report success without
    // a data source.
    if (!source->m_output.Open(path))
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED);
    source->m_namesPending = options.firstRowNames != 0;
    *out = held.Detach();
    return S_OK;
}

HRESULT CTextDataSource::NextFields(std::vector<std::string>& fields)
{
    // Returns S_OK with at least one field, S_FALSE at the end, or the read error. End and error
    // are both remembered, so calling again gives the same answer without touching the reader.
    fields.clear();
    if (m_readError != S_OK)
        return m_readError;
    if (m_ended || !m_reader)
        return S_FALSE;
    std::string line;
    for (;;) {
        const CLineReader::Result r = m_reader->ReadLine(line);
        if (r == CLineReader::kReadFailed || r == CLineReader::kTooLong) {
            m_readError = r == CLineReader::kTooLong ? KDX_E_LINE_TOO_LONG : KDX_E_READ_FAULT;
            return m_readError;
        }
        fields = SplitDelimitedLine(line, m_delimiter, m_qualifier);
        if (!fields.empty())
            return S_OK;
        // No fields: the end of the data and a 0x1A line end the records; an empty line in
        // the middle of the file is skipped, so the records after it are not lost.
        if (r == CLineReader::kLast || !line.empty()) {
            m_ended = true;
            return S_FALSE;
        }
    }
}

STDMETHODIMP CTextDataSource::Close()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    // The reader's callback holds the handle closed above, so it goes too. NextFields then finds
    // no reader and reports the end.
    m_reader.reset();
    if (m_write && m_output.IsOpen()) {
        // A data source let go before any transfer (the export's options were cancelled)
        // leaves the file the person had as it was.
        if (!m_transferred) {
            m_output.Discard();
            return S_OK;
        }
        return m_output.Commit() ? S_OK : HRESULT_FROM_WIN32(29L); // ERROR_WRITE_FAULT
    }
    return S_OK;
}

STDMETHODIMP CTextDataSource::GetFieldCount(LONG* plCount)
{
    if (!plCount)
        return E_INVALIDARG;
    *plCount = static_cast<LONG>(m_names.size());
    return S_OK;
}

STDMETHODIMP CTextDataSource::GetFieldName(int iNumber, BSTR* pbstrName)
{
    if (!pbstrName)
        return E_INVALIDARG;
    const auto it = m_names.find(iNumber);
    if (it == m_names.end())
        return S_FALSE;
    return ReturnText(it->second, pbstrName);
}

STDMETHODIMP CTextDataSource::GetNextRecord(IKdxRecord** ppRecord)
{
    if (!ppRecord || m_write)
        return E_INVALIDARG;
    try {
        std::vector<std::string> fields;
        if (m_firstPending) {
            m_firstPending = false;
            fields = std::move(m_first);
        } else {
            const HRESULT hr = NextFields(fields);
            // The end leaves *ppRecord as the caller set it and answers S_OK, which is how the
            // album program knows it; a line that cannot be read is a failure, not an end.
            if (hr != S_OK)
                return FAILED(hr) ? hr : S_OK;
        }
        // Empty fields are stored as well, each under its position in the line, which is the
        // number its name has in m_names. A line may have more fields than there are names.
        auto* record = new CFieldRecord();
        for (size_t i = 0; i < fields.size(); ++i)
            record->SetValue(static_cast<int>(i), std::move(fields[i]));
        *ppRecord = record;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CTextDataSource::CreateRecord(IKdxRecord** ppRecord)
{
    if (!ppRecord)
        return E_INVALIDARG;
    *ppRecord = CFieldRecord::Create();
    return *ppRecord ? S_OK : E_OUTOFMEMORY;
}

bool CTextDataSource::WriteLine(const std::vector<std::string>& texts)
{
    return m_output.Write(FormatDelimitedLine(texts, m_delimiter, m_qualifier));
}

STDMETHODIMP CTextDataSource::SaveRecord(IKdxRecord* pRecord, LONG* plResult)
{
    // The caller sees KDX_RESULT_SOURCE on every early return; only a record that was written
    // changes it to KDX_RESULT_OK.
    if (plResult)
        *plResult = KDX_RESULT_SOURCE;
    if (!pRecord)
        return E_INVALIDARG;
    // From here on Close commits the output instead of discarding it, even if this record then
    // fails.
    m_transferred = true;
    if (!m_write || !m_output.IsOpen())
        return S_FALSE;
    try {
        // Every declared field number has its column, empty when the record has no value for
        // it, so values stay under their names; values beyond the declared fields follow.
        const int declared = m_names.empty() ? -1 : m_names.rbegin()->first;
        // The names wait until the first record because CreateField calls come before it. With
        // fields 0 and 2 declared, `declared` is 2 and the line gets three columns, the middle one
        // empty. With none declared it is an empty line, which CreateReader takes as no names.
        if (m_namesPending) {
            m_namesPending = false;
            std::vector<std::string> names(static_cast<size_t>(declared + 1));
            for (const auto& [number, name] : m_names)
                if (number >= 0)
                    names[static_cast<size_t>(number)] = name;
            if (!WriteLine(names))
                return S_FALSE;
        }
        std::vector<std::string> texts(static_cast<size_t>(declared + 1));
        LONG position = 0;
        int number = 0;
        BSTR value = nullptr;
        HRESULT hr;
        while ((hr = pRecord->GetNextField(&position, &number, &value)) == S_OK) {
            if (value) {
                if (number >= 0 && number <= declared)
                    texts[static_cast<size_t>(number)] = Utf8FromBstr(value);
                else
                    texts.push_back(Utf8FromBstr(value));
            }
            SysFreeString(value);
            value = nullptr;
        }
        // Done before hr is tested, so the position is handed back after a failed walk too.
        pRecord->ResetPosition(position);
        if (FAILED(hr))
            return hr;
        if (!WriteLine(texts))
            return S_FALSE;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (plResult)
        *plResult = KDX_RESULT_OK;
    return S_OK;
}

STDMETHODIMP CTextDataSource::CreateField(int iIndex, BSTR bstrName, LONG)
{
    // The upper limit also bounds the column lists in SaveRecord, which are sized by the highest
    // declared number.
    if (!m_write || iIndex < 0 || iIndex > kMaxFieldNumber)
        return E_INVALIDARG;
    try {
        m_names.emplace(iIndex, Utf8FromBstr(bstrName));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace corvacnv
