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

// Reference counting shared by every engine object: the count starts at 1 (the creator's
// reference) and the object deletes itself at 0. Classes implementing several interfaces
// put this in their body; the one AddRef/Release overrides them in every base.
#define KDSTG_REFCOUNTED                                                                           \
public:                                                                                            \
    STDMETHODIMP_(ULONG) AddRef() override                                                         \
    {                                                                                              \
        return ++m_cRef;                                                                           \
    }                                                                                              \
    STDMETHODIMP_(ULONG) Release() override                                                        \
    {                                                                                              \
        const ULONG left = --m_cRef;                                                               \
        if (left == 0)                                                                             \
            delete this;                                                                           \
        return left;                                                                               \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    std::atomic<ULONG> m_cRef { 1 };                                                               \
                                                                                                   \
public:

// An owning interface pointer (one reference).
template <class T> class StgPtr {
public:
    StgPtr() = default;
    explicit StgPtr(T* adopt)
        : m_p(adopt)
    {
    }
    StgPtr(const StgPtr& o)
        : m_p(o.m_p)
    {
        if (m_p)
            m_p->AddRef();
    }
    StgPtr(StgPtr&& o) noexcept
        : m_p(o.m_p)
    {
        o.m_p = nullptr;
    }
    ~StgPtr() { Reset(); }
    StgPtr& operator=(StgPtr o) noexcept
    {
        T* t = m_p;
        m_p = o.m_p;
        o.m_p = t;
        return *this;
    }
    static StgPtr Share(T* p)
    {
        if (p)
            p->AddRef();
        return StgPtr(p);
    }
    void Reset()
    {
        if (T* p = m_p) {
            m_p = nullptr;
            p->Release();
        }
    }
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
