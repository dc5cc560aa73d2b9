// filters/internal/text_data_source.h
//
// CTextDataSource, the data source of both text filters, over one delimited text file: in
// read mode it hands out one record per line, in write mode it writes one line per record.
// The line reader and the field splitter are free functions so that they can be tested and
// fuzzed alone.
//
// The format: UTF-8 bytes, one record per line, lines end with LF or CR LF; fields are
// separated by the delimiter; a field may be enclosed in the qualifier, inside which a
// qualifier is written twice and delimiters and line breaks are data. A line may hold at most
// kMaxLineBytes bytes, which bounds the memory one line (and so one record) can take.
#pragma once

#include "filters/interface/kdx_filters.h"
#include "filters/internal/output_file.h"
#include "platform/ole/class_factory.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvacnv {

// The options of a text filter (one record per filter object).
struct TextOptions {
    char delimiter = ','; // tab, ',', ';', ' ', or 0: the custom delimiter is used
    char customDelimiter = 0; // 0 when none
    char qualifier = '\''; // 0 (none), '\'' or '"'
    int firstRowNames = 1; // the first line holds the field names
    std::string path;

    char EffectiveDelimiter() const { return delimiter ? delimiter : customDelimiter; }
};

// The stored options of a filter's settings section ("Delimiter", "DelimiterCustom",
// "TextQualifier", "UseFirstLine", "LastFile" as the path).
TextOptions LoadTextOptions(const char* section);
void SaveTextOptions(const char* section, const TextOptions& options);

inline constexpr size_t kMaxLineBytes = 98300;
inline constexpr DWORD kReadBlockBytes = 65535;

// Failures of reading, as GetNextRecord reports them.
#define KDX_E_LINE_TOO_LONG HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
#define KDX_E_READ_FAULT HRESULT_FROM_WIN32(30L) // ERROR_READ_FAULT

// Reads lines from a byte source in blocks of kReadBlockBytes.
class CLineReader {
public:
    // Fills buffer with up to size bytes; false on a read failure, *got 0 at the end.
    using Source = std::function<bool(char* buffer, DWORD size, DWORD* got)>;

    enum Result {
        kLine = 1, // a line ended by a line feed (which is not part of it)
        kLast = 0, // the end of the data ended the line (empty when nothing was left)
        kReadFailed = -3,
        kTooLong = -4,
    };

    CLineReader(char delimiter, char qualifier, Source source);
    // A line feed outside a quoted field ends the line, a carriage return right before it is
    // dropped; inside a quoted field both are data. A field is quoted when it begins with the
    // qualifier, as the splitter reads it.
    Result ReadLine(std::string& line);

private:
    bool Fill();

    char m_delimiter;
    char m_qualifier;
    Source m_source;
    std::vector<char> m_block; // the last block read
    size_t m_at = 0; // next byte of m_block
    size_t m_left = 0; // bytes of m_block not yet taken
    bool m_failed = false;
};

// Splits one line into its fields (the empty line, and a line whose first field begins with
// 0x1A, yield none). Junk after a closing qualifier is dropped up to the next delimiter; a
// delimiter at the very end makes no empty last field; with a qualifier, every doubled
// qualifier in a field's text becomes one.
std::vector<std::string> SplitDelimitedLine(std::string_view line, char delimiter, char qualifier);

// One line as written: the texts in order, separated by the delimiter (none when it is 0),
// each enclosed in the qualifier with its qualifiers doubled when one is set; CR LF at the end.
std::string FormatDelimitedLine(
    const std::vector<std::string>& texts, char delimiter, char qualifier);

class CTextDataSource final : public CRefCounted<Implements<IKdxDataSource, IID_IKdxDataSource>> {
public:
    // Read mode over an open file (owned). Reads the first line at once: the field names, or
    // the first record with the names Field1, Field2, ...
    static HRESULT CreateReader(HANDLE file, const TextOptions& options, IKdxDataSource** out);
    // Write mode into path, through a temporary file renamed over it by Close.
    static HRESULT CreateWriter(
        const std::string& path, const TextOptions& options, IKdxDataSource** out);

    STDMETHODIMP Start() override
    {
        m_transferred = true;
        return S_OK;
    }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Close() override;
    STDMETHODIMP WriteCategories(BSTR) override { return S_OK; }
    STDMETHODIMP GetCategories(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP WriteCustomFields(BSTR) override { return S_OK; }
    STDMETHODIMP GetCustomFields(BSTR*) override { return S_OK; }
    STDMETHODIMP GetFieldCount(LONG* plCount) override;
    STDMETHODIMP GetFieldName(int iNumber, BSTR* pbstrName) override;
    STDMETHODIMP GetNextRecord(IKdxRecord** ppRecord) override;
    STDMETHODIMP CreateRecord(IKdxRecord** ppRecord) override;
    STDMETHODIMP SaveRecord(IKdxRecord* pRecord, LONG* plResult) override;
    STDMETHODIMP CreateField(int iIndex, BSTR bstrName, LONG nCustom) override;

    // The highest field number CreateField takes: a larger one could make every later line
    // that many empty columns long.
    static constexpr int kMaxFieldNumber = 65535;

private:
    CTextDataSource(bool write, const TextOptions& options);
    ~CTextDataSource() override;

    // The fields of the next line that has any; S_FALSE at the end, a failure HRESULT when
    // the line cannot be read.
    HRESULT NextFields(std::vector<std::string>& fields);
    bool WriteLine(const std::vector<std::string>& texts);

    const bool m_write;
    const char m_delimiter; // effective delimiter
    const char m_qualifier;
    HANDLE m_file = INVALID_HANDLE_VALUE; // read mode, owned
    std::unique_ptr<CLineReader> m_reader; // read mode
    COutputFile m_output; // write mode
    bool m_namesPending = false; // write mode: the names line is still to be written
    bool m_transferred
        = false; // write mode: started or given a record; else Close keeps the old file
    bool m_firstPending = false; // read mode: m_first is a record not yet returned
    bool m_ended = false; // read mode: the end (or 0x1A) was reached
    HRESULT m_readError = S_OK; // read mode: the failure that ended reading
    std::vector<std::string> m_first; // read mode: the fields of the first line
    std::map<int, std::string> m_names; // field number -> name
    glimmora::CModuleObject m_alive;
};

} // namespace corvacnv
