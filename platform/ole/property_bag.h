// platform/ole/property_bag.h
//
// IPropertyBag, the interface through which persistence code reads and writes named values
// as VARIANTs, and IErrorLog, where a bag may report a value it could not read. Property
// names arrive as wide (UTF-16) text; a bag over byte-string names converts them at its edge.
#pragma once

#include "platform/ole/unknown.h"
#include "platform/ole/variant.h"

// {55272A00-42CB-11CE-8135-00AA004BB851}
extern const IID IID_IPropertyBag;
// {3127CA40-446E-11CE-8135-00AA004BB851}
extern const IID IID_IErrorLog;

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

struct IErrorLog : public IUnknown {
    STDMETHOD(AddError)(LPCOLESTR pszPropName, EXCEPINFO* pExcepInfo) PURE;

protected:
    ~IErrorLog() = default;
};

struct IPropertyBag : public IUnknown {
    // pVar receives the value; what it held before is not freed. pErrorLog may be null.
    STDMETHOD(Read)(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) PURE;
    STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) PURE;

protected:
    ~IPropertyBag() = default;
};
using LPPROPERTYBAG = IPropertyBag*;
