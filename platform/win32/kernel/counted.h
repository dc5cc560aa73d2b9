// platform/win32/kernel/counted.h
//
// CCounted<T, Interface...>: the reference count of an object that is shared by pointer but is
// no component object, so platform/ole's CRefCounted does not fit it: it has no identity to
// answer QueryInterface with (a class that offers one keeps its own, answering E_NOTIMPL), it
// may live below the component runtime (the shell's links), or it is a framework object
// already (documents). Interface, when given, is the abstract class whose AddRef and Release
// (ULONG, no arguments) the count implements.
//
//   class CParamBag final : public CCounted<CParamBag> { ... };
//   class CTextTemplateEngine : public CCounted<CTextTemplateEngine, ITextTemplate> { ... };
//
// The count starts at 1, the creator's reference, and the Release that brings it to 0 deletes
// the object as a T: T's destructor need not be virtual, and one that is not public makes
// CCounted<T> a friend. The count is atomic, as CRefCounted's is: increments are relaxed, the
// decrement acquires and releases, so every write made under another reference is visible to
// the destructor. ComPtr<T> (platform/ole/com_ptr.h) holds such objects as it holds interfaces.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <atomic>

template <class T, class... Interface> class CCounted : public Interface... {
    static_assert(sizeof...(Interface) <= 1, "one interface at most");

public:
    ULONG AddRef() { return m_cRef.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Deletes the object at 0; returns the count left.
    ULONG Release()
    {
        const ULONG left = m_cRef.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete static_cast<T*>(this);
        return left;
    }
    // For checks and tests: another thread may change it at once.
    ULONG GetRefCount() const { return m_cRef.load(std::memory_order_relaxed); }

protected:
    CCounted() = default;
    ~CCounted() = default;
    CCounted(const CCounted&) = delete;
    CCounted& operator=(const CCounted&) = delete;

private:
    std::atomic<ULONG> m_cRef { 1 };
};
