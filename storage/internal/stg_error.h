// storage/internal/stg_error.h
//
// How the engine fails inside: any step that cannot go on throws StgError with the result
// and, where one is known, the detail code; each interface method catches it at its edge
// (StgGuard) and returns the result, so no exception leaves the library.
#pragma once

#include "storage/kdstg.h"

#include <new>

struct StgError {
    HRESULT hr;
    DWORD detail;
};

[[noreturn]] inline void ThrowStg(HRESULT hr = E_FAIL, DWORD detail = 0)
{
    throw StgError { hr, detail };
}

// Runs body (returning HRESULT) and turns whatever it throws into a result; a detail
// carried by the error is stored through detail when that is not null.
template <class Body> HRESULT StgGuard(DWORD* detail, Body&& body)
{
    try {
        return body();
    } catch (const StgError& e) {
        if (detail && e.detail)
            *detail = e.detail;
        return e.hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
template <class Body> HRESULT StgGuard(Body&& body)
{
    return StgGuard(nullptr, static_cast<Body&&>(body));
}
