// platform/ole/ref_counted.h
//
// CRefCounted: IUnknown for an object that implements one or several interfaces. The class
// names what it implements as a list of Implements<Interface, IIDs...> entries; the base
// derives from each interface once, answers QueryInterface from that list (IID_IUnknown with
// the first entry, each listed IID with its entry's interface, E_NOINTERFACE otherwise) and
// keeps one thread-safe count for all of them.
//
//   class CStream final : public CRefCounted<Implements<IStream, IID_IStream,
//                                                       IID_ISequentialStream>> { ... };
//
// The count starts at 1, the creator's reference, so a new object is handed straight to
// ComPtr<T>::Adopt (or to an out-parameter) and deleted by the Release that brings it to 0.
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"

#include <atomic>
#include <new>
#include <utility>

// One interface an object implements and the identifiers that answer it. An interface may be
// listed with no identifier: it is then reached only as the object's IUnknown (first entry)
// or by the object's own code.
template <class Interface, const IID&... Iids> struct Implements {
    using Type = Interface;
    static bool Answers(REFIID riid) { return ((riid == Iids) || ...); }
};

template <class First, class... Rest> class CRefCounted : public First::Type, public Rest::Type... {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = Find(riid);
        if (!*ppvObject)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        // acq_rel: every write made under another reference is visible to the destructor.
        const ULONG left = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    CRefCounted() = default;
    virtual ~CRefCounted() = default;
    CRefCounted(const CRefCounted&) = delete;
    CRefCounted& operator=(const CRefCounted&) = delete;

    // The object's identity: the same pointer whichever interface it was reached through.
    IUnknown* Identity() { return static_cast<typename First::Type*>(this); }

    // The interface answering riid from the list, or nullptr.
    void* Find(REFIID riid)
    {
        if (riid == IID_IUnknown)
            return Identity();
        void* found = nullptr;
        (void)(FindIn<First>(riid, found) || ... || FindIn<Rest>(riid, found));
        return found;
    }

private:
    template <class Entry> bool FindIn(REFIID riid, void*& found)
    {
        if (!Entry::Answers(riid))
            return false;
        found = static_cast<typename Entry::Type*>(this);
        return true;
    }

    std::atomic<ULONG> m_cRef { 1 };
};

// A new object held by a ComPtr that owns its first reference.
template <class T, class... Args> ComPtr<T> MakeComObject(Args&&... args)
{
    return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// The body of a creator function that hands out a new object through an out pointer:
// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY when the object cannot be made, else
// S_OK with *out the new object (its count 1, the caller's reference).
template <class T, class I, class... Args> HRESULT NewObject(I** out, Args&&... args)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) T(std::forward<Args>(args)...);
    return *out ? S_OK : E_OUTOFMEMORY;
}
