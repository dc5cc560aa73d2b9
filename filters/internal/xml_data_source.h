// filters/internal/xml_data_source.h
//
// CXmlDataSource, the data source of both XML filters. Write mode writes the dataset file
// (root kdxdataset: the categories table, the custom fields table, one entity per record);
// read mode parses a whole file in Start through expat, reading a dataset file back or
// flattening any other XML file into records, and hands the records out one by one.
//
// Reading is safe with files from anywhere: a document that declares entities is refused
// (so neither an external entity is ever fetched nor an internal one expanded, the "billion
// laughs"), no DTD is read, and the file is opened and fed by us: nothing is ever resolved as
// a URL.
#pragma once

#include "filters/interface/kdx_filters.h"
#include "filters/internal/output_file.h"
#include "platform/ole/class_factory.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvacnv {

// Start's refusals and failures.
#define KDX_E_XML_MALFORMED HRESULT_FROM_WIN32(ERROR_INVALID_DATA)
#define KDX_E_XML_ENTITIES E_ACCESSDENIED // the document declares entities
#define KDX_E_WRITE_FAULT HRESULT_FROM_WIN32(29L) // ERROR_WRITE_FAULT

// Element texts as written: & " ' < > as entities, a carriage return as &#13; (a reader
// would fold it into the line feed), and characters XML 1.0 cannot carry as U+FFFD.
std::string EscapeXmlText(std::string_view text);
// A field name as an element name: lower-cased, blanks as "_", and then made a valid XML
// name (any character a name may not hold becomes "_", and "_" goes before a first character
// a name may not begin with; an empty name is "_", and a name of the dataset's own elements,
// such as "entity", gets a "_" before it).
std::string ElementNameOfField(std::string_view name);
// "YYYY-MM-DDTHH:MM:SS" and "Z" for a bias of 0, else the offset from UTC ("+05:30" for a
// bias of -330 minutes).
std::string FormatTimeStamp(const SYSTEMTIME& local, LONG biasMinutes);

class CXmlDataSource final : public CRefCounted<Implements<IKdxDataSource, IID_IKdxDataSource>> {
public:
    static HRESULT CreateWriter(const std::string& path, IKdxDataSource** out);
    // The file is opened in Start; a file that cannot be opened fails here already.
    static HRESULT CreateReader(const std::string& path, IKdxDataSource** out);

    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Close() override;
    STDMETHODIMP WriteCategories(BSTR bstrCats) override;
    STDMETHODIMP GetCategories(BSTR* pbstrCats) override;
    STDMETHODIMP WriteCustomFields(BSTR bstrFields) override;
    STDMETHODIMP GetCustomFields(BSTR* pbstrFields) override;
    STDMETHODIMP GetFieldCount(LONG* plCount) override;
    STDMETHODIMP GetFieldName(int iNumber, BSTR* pbstrName) override;
    STDMETHODIMP GetNextRecord(IKdxRecord** ppRecord) override;
    STDMETHODIMP CreateRecord(IKdxRecord** ppRecord) override;
    STDMETHODIMP SaveRecord(IKdxRecord* pRecord, LONG* plResult) override;
    STDMETHODIMP CreateField(int iIndex, BSTR bstrName, LONG nCustom) override;

    // The content handler (read mode); public for the parser's callbacks.
    void OnStartElement(std::string_view name);
    void OnEndElement(std::string_view name);
    void OnCharacters(std::string_view text);

    // The time-zone bias the time stamp uses (standard time, minutes); tests set it.
    static void SetBiasForTesting(const LONG* bias);

private:
    explicit CXmlDataSource(bool write, std::string path);
    ~CXmlDataSource() override;

    HRESULT Parse();
    bool Line(const std::string& text) { return m_output.Write(text + "\n"); }
    int NumberOf(const std::string& name); // -1 when the name has none
    int GiveNumber(const std::string& name);
    void FieldEnd();
    void RecordEnd();

    const bool m_write;
    const std::string m_path;
    COutputFile m_output; // write mode
    bool m_entitiesPending = true; // write mode: <table-entities> still to be written
    bool m_entitiesOpen = false; // write mode: <table-entities> written, not yet closed
    bool m_transferred = false; // write mode: started or given a record; else the old file stays
    std::map<int, std::pair<std::string, bool>> m_fields; // number -> (element name, custom)
    std::vector<std::pair<std::string, int>> m_categories; // (name, number)

    // read mode
    std::vector<std::string> m_nameOrder; // element names by number (first appearance)
    std::map<std::string, int> m_nameMap; // lower-cased element name -> number
    std::set<std::string> m_customNames; // custom field names read
    std::map<int, std::string> m_values; // the record being read
    std::vector<ComPtr<IKdxRecord>> m_records;
    size_t m_next = 0; // the next record to hand out
    std::string m_name; // N: the current element's name
    std::string m_text; // X: its text so far
    bool m_inDataset = false, m_inCategories = false, m_inCustomFields = false,
         m_inEntities = false, m_inItem = false;
    bool m_parsed = false;
    glimmora::CModuleObject m_alive;
};

} // namespace corvacnv
