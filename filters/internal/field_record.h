// filters/internal/field_record.h
//
// CFieldRecord: the one record class behind IKdxRecord, used by both data sources. It holds
// copies of its values by field number and no reference to its data source. Values are
// enumerated through cookies: a cookie the record does not know starts a new enumeration and
// is replaced by a fresh one, a known cookie moves its enumeration one field on.
#pragma once

#include "filters/interface/kdx_filters.h"
#include "platform/ole/class_factory.h"

#include <map>
#include <string>

namespace corvacnv {

class CFieldRecord final : public CRefCounted<Implements<IKdxRecord, IID_IKdxRecord>> {
public:
    CFieldRecord() = default;

    STDMETHODIMP GetFieldValue(int iNumber, BSTR* pbstrValue) override;
    STDMETHODIMP SetFieldValue(int iNumber, BSTR bstrValue) override;
    STDMETHODIMP GetNextField(LONG* pposition, int* piNumber, BSTR* pbstrValue) override;
    STDMETHODIMP ResetPosition(LONG position) override;

    // For the data sources, which fill and read records without the BSTR round trip.
    void SetValue(int number, std::string value); // the first value of a number stays
    const std::map<int, std::string>& Values() const { return m_values; }

    // A new record as its IKdxRecord, or null when memory runs out.
    static IKdxRecord* Create();

private:
    ~CFieldRecord() override = default;

    // An enumeration's state: the number of the field it returned last, or none yet.
    struct Enumeration {
        bool started = false;
        int last = 0;
    };

    std::map<int, std::string> m_values; // field number -> value (UTF-8)
    std::map<LONG, Enumeration> m_enumerations; // cookie -> state
    glimmora::CModuleObject m_alive;
};

} // namespace corvacnv
