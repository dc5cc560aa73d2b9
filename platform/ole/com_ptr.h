// platform/ole/com_ptr.h
//
// ComPtr<T>: the one owning interface pointer. It holds one reference: copying adds one,
// destruction and Reset release it, a move hands it over. Attach adopts a reference the
// caller already owns (a new object's first one, or an out-parameter filled by hand) and
// Detach gives it up, which is how an interface method fills its own out-parameter.
//
// Reference-count mistakes are the faults that hide longest in component code, so the
// pointer never converts to T* on its own (Get() names every place a raw pointer leaves), and
// a raw pointer never turns into a ComPtr silently: sharing one is ComPtr<T>(p), adopting the
// reference a function handed out is Adopt(p) or Attach(p). Plain assignment from T* is left
// out on purpose, as it would have to pick one of the two.
#pragma once

#include "platform/ole/unknown.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T> class ComPtr {
public:
    using InterfaceType = T;

    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept { }
    // Shares p: adds a reference of our own, the caller keeps theirs.
    explicit ComPtr(T* p) noexcept
        : m_p(p)
    {
        InternalAddRef();
    }
    ComPtr(const ComPtr& other) noexcept
        : m_p(other.m_p)
    {
        InternalAddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) noexcept
        : m_p(other.Get())
    {
        InternalAddRef();
    }
    ComPtr(ComPtr&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& other) noexcept
        : m_p(other.Detach())
    {
    }
    ~ComPtr() { InternalRelease(); }

    ComPtr& operator=(std::nullptr_t) noexcept
    {
        InternalRelease();
        return *this;
    }
    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr& operator=(const ComPtr<U>& other) noexcept
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr& operator=(ComPtr<U>&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }

    // A pointer that adopts p's reference instead of adding one (a new object's first).
    [[nodiscard]] static ComPtr Adopt(T* p) noexcept
    {
        ComPtr r;
        r.m_p = p;
        return r;
    }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // For an out-parameter of a fresh pointer: what it holds would be overwritten, not released.
    T** GetAddressOf() noexcept { return &m_p; }
    T* const* GetAddressOf() const noexcept { return &m_p; }
    // For an out-parameter: drops what is held first, so a reused pointer cannot leak.
    T** ReleaseAndGetAddressOf() noexcept
    {
        InternalRelease();
        return &m_p;
    }

    // Drops the reference; returns what Release returned (0 when nothing was held).
    ULONG Reset() noexcept { return InternalRelease(); }
    // Takes over a reference the caller owns; the one held before is released.
    void Attach(T* p) noexcept
    {
        InternalRelease();
        m_p = p;
    }
    // Gives the reference to the caller, who must release it.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(m_p, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    // Fills *out with a new reference (for an out-parameter that outlives this pointer).
    HRESULT CopyTo(T** out) const noexcept
    {
        if (!out)
            return E_POINTER;
        *out = m_p;
        if (m_p)
            m_p->AddRef();
        return S_OK;
    }

    // Another interface of the same object, through QueryInterface.
    template <class U> HRESULT As(REFIID iid, ComPtr<U>* out) const noexcept
    {
        if (!out)
            return E_POINTER;
        if (!m_p) {
            out->Reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(iid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
    }
    // The same, returning an empty pointer when the object does not answer.
    template <class U> ComPtr<U> As(REFIID iid) const noexcept
    {
        ComPtr<U> r;
        As(iid, &r);
        return r;
    }
    // By the identifier U is declared with (kInterfaceId).
    template <class U> ComPtr<U> As() const noexcept
    {
        static_assert(kInterfaceId<U> != nullptr, "the interface has no declared identifier");
        return As<U>(*kInterfaceId<U>);
    }

private:
    void InternalAddRef() const noexcept
    {
        if (m_p)
            m_p->AddRef();
    }
    ULONG InternalRelease() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            return p->Release();
        return 0;
    }

    T* m_p = nullptr;
};

template <class T, class U> bool operator==(const ComPtr<T>& a, const ComPtr<U>& b) noexcept
{
    return a.Get() == b.Get();
}
template <class T> bool operator==(const ComPtr<T>& a, std::nullptr_t) noexcept
{
    return a.Get() == nullptr;
}
template <class T, class U> bool operator==(const ComPtr<T>& a, U* b) noexcept
{
    return a.Get() == b;
}
