// tests/platform/ole/com_ptr_test.cpp
//
// ComPtr and CRefCounted: the count after every way a pointer is copied, moved, reset or
// filled as an out-parameter; QueryInterface over an object with several interfaces; the
// object destroyed exactly once, also when many threads share it.
#include "platform/ole/ole.h"

#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Two made-up interfaces, one deriving from the other, and one the object never implements.
const IID IID_IShape = { 0x5A1C0001, 0x0000, 0x4000, { 0x80, 0, 0, 0, 0, 0, 0, 0x01 } };
const IID IID_ISolid = { 0x5A1C0002, 0x0000, 0x4000, { 0x80, 0, 0, 0, 0, 0, 0, 0x02 } };
const IID IID_IColored = { 0x5A1C0003, 0x0000, 0x4000, { 0x80, 0, 0, 0, 0, 0, 0, 0x03 } };
const IID IID_IAbsent = { 0x5A1C0004, 0x0000, 0x4000, { 0x80, 0, 0, 0, 0, 0, 0, 0x04 } };

struct IShape : IUnknown {
    STDMETHOD_(int, Sides)() PURE;
};
struct ISolid : IShape {
    STDMETHOD_(int, Faces)() PURE;
};
struct IColored : IUnknown {
    STDMETHOD_(int, Color)() PURE;
};
struct IUnnamed : IUnknown { }; // has no identifier
} // namespace

template <> inline constexpr const IID* kInterfaceId<IShape> = &IID_IShape;
template <> inline constexpr const IID* kInterfaceId<ISolid> = &IID_ISolid;
template <> inline constexpr const IID* kInterfaceId<IColored> = &IID_IColored;

namespace {

struct Counters {
    int destroyed = 0;
};

class CCube final : public CRefCounted<Implements<ISolid, IID_ISolid, IID_IShape>,
                        Implements<IColored, IID_IColored>> {
public:
    explicit CCube(Counters* counters)
        : m_counters(counters)
    {
    }
    STDMETHODIMP_(int) Sides() override { return 4; }
    STDMETHODIMP_(int) Faces() override { return 6; }
    STDMETHODIMP_(int) Color() override { return 0xFF0000; }

private:
    ~CCube() override { ++m_counters->destroyed; }
    Counters* m_counters;
};

// A raw pointer never becomes a ComPtr unseen: whether it is shared or adopted is written out.
static_assert(!std::is_convertible_v<ISolid*, ComPtr<ISolid>>);
static_assert(!std::is_assignable_v<ComPtr<ISolid>&, ISolid*>);
static_assert(!std::is_convertible_v<ComPtr<ISolid>, ISolid*>);
// Upcasts convert, downcasts and unrelated interfaces do not.
static_assert(std::is_convertible_v<ComPtr<ISolid>, ComPtr<IShape>>);
static_assert(!std::is_convertible_v<ComPtr<IShape>, ComPtr<ISolid>>);
static_assert(!std::is_convertible_v<ComPtr<ISolid>, ComPtr<IColored>>);

// The count as it stands, read without changing it.
template <class T> ULONG Count(T* p)
{
    p->AddRef();
    return p->Release();
}

// An interface method handing out a new reference the way the library's methods do.
HRESULT HandOut(ISolid* source, ISolid** out)
{
    ComPtr<ISolid> p(source);
    *out = p.Detach();
    return S_OK;
}

TEST(ComPtr, CopyMoveAndResetKeepTheCount)
{
    Counters counters;
    {
        ComPtr<CCube> cube = MakeComObject<CCube>(&counters);
        EXPECT_EQ(1u, Count(cube.Get()));

        ComPtr<CCube> copy(cube);
        EXPECT_EQ(2u, Count(cube.Get()));
        ComPtr<ISolid> up = copy; // converting copy
        EXPECT_EQ(3u, Count(cube.Get()));
        EXPECT_TRUE(up == cube);

        ComPtr<ISolid> moved(std::move(up));
        EXPECT_EQ(3u, Count(cube.Get()));
        EXPECT_EQ(nullptr, up);
        up = std::move(moved); // move assignment over an empty pointer
        EXPECT_EQ(3u, Count(cube.Get()));

        ComPtr<ISolid>& alias = up;
        up = alias; // self-assignment keeps the reference
        EXPECT_EQ(3u, Count(cube.Get()));

        copy = cube; // assigning the same object
        EXPECT_EQ(3u, Count(cube.Get()));

        EXPECT_EQ(2u, copy.Reset());
        EXPECT_EQ(nullptr, copy);
        EXPECT_EQ(0u, copy.Reset()); // nothing held
        up = nullptr;
        EXPECT_EQ(1u, Count(cube.Get()));

        ComPtr<ISolid> shared(cube.Get()); // from a raw pointer: shares
        EXPECT_EQ(2u, Count(cube.Get()));
        shared = nullptr;
        EXPECT_EQ(1u, Count(cube.Get()));
        EXPECT_EQ(0, counters.destroyed);
    }
    EXPECT_EQ(1, counters.destroyed);
}

TEST(ComPtr, OutParametersAttachAndDetach)
{
    Counters counters;
    {
        ComPtr<CCube> cube = MakeComObject<CCube>(&counters);
        ComPtr<ISolid> filled;
        ASSERT_EQ(S_OK, HandOut(cube.Get(), filled.GetAddressOf()));
        EXPECT_EQ(2u, Count(cube.Get()));
        // Refilling a pointer that holds one releases the old reference first.
        ASSERT_EQ(S_OK, HandOut(cube.Get(), filled.ReleaseAndGetAddressOf()));
        EXPECT_EQ(2u, Count(cube.Get()));

        ISolid* raw = filled.Detach();
        EXPECT_EQ(nullptr, filled);
        EXPECT_EQ(2u, Count(cube.Get()));
        ComPtr<ISolid> back;
        back.Attach(raw); // adopts: no count change
        EXPECT_EQ(2u, Count(cube.Get()));
        back.Attach(nullptr); // releases what was held
        EXPECT_EQ(1u, Count(cube.Get()));

        ISolid* copied = nullptr;
        EXPECT_EQ(S_OK, ComPtr<ISolid>(cube).CopyTo(&copied));
        EXPECT_EQ(2u, Count(cube.Get()));
        ComPtr<ISolid>::Adopt(copied).Reset();
        EXPECT_EQ(1u, Count(cube.Get()));
        EXPECT_EQ(E_POINTER, cube.CopyTo(nullptr));
    }
    EXPECT_EQ(1, counters.destroyed);
}

TEST(ComPtr, ComparesWithNullAndPointers)
{
    Counters counters;
    ComPtr<CCube> empty;
    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(nullptr == empty);
    EXPECT_FALSE(empty);
    ComPtr<CCube> a = MakeComObject<CCube>(&counters);
    ComPtr<CCube> b = MakeComObject<CCube>(&counters);
    EXPECT_TRUE(a != nullptr);
    EXPECT_TRUE(a);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == a.Get());
    a.Swap(b);
    EXPECT_TRUE(b != a);
    a = b;
    EXPECT_EQ(1, counters.destroyed);
    EXPECT_TRUE(a == b);
}

TEST(RefCounted, AnswersEachListedInterface)
{
    Counters counters;
    ComPtr<CCube> cube = MakeComObject<CCube>(&counters);
    struct Case {
        const IID* iid;
        HRESULT hr;
    };
    const Case cases[] = {
        { &IID_IUnknown, S_OK },
        { &IID_IShape, S_OK },
        { &IID_ISolid, S_OK },
        { &IID_IColored, S_OK },
        { &IID_IAbsent, E_NOINTERFACE },
        { &IID_IStream, E_NOINTERFACE },
    };
    ComPtr<IUnknown> identity = cube.As<IUnknown>(IID_IUnknown);
    ASSERT_TRUE(identity);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const ULONG before = Count(cube.Get());
        void* p = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.hr, cube->QueryInterface(*c.iid, &p));
        if (FAILED(c.hr)) {
            EXPECT_EQ(nullptr, p);
            EXPECT_EQ(before, Count(cube.Get()));
            continue;
        }
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(before + 1, Count(cube.Get()));
        // Whatever interface came back, its IUnknown is the object's one identity.
        auto* unknown = static_cast<IUnknown*>(p);
        ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(unknown);
        EXPECT_TRUE(held.As<IUnknown>(IID_IUnknown) == identity);
    }
    EXPECT_EQ(E_POINTER, cube->QueryInterface(IID_IShape, nullptr));

    // Each interface pointer calls into the same object; As<I>() finds I's declared identifier.
    EXPECT_EQ(4, cube.As<IShape>()->Sides());
    EXPECT_EQ(6, cube.As<ISolid>()->Faces());
    EXPECT_EQ(0xFF0000, cube.As<IColored>()->Color());
    EXPECT_TRUE(cube.As<IUnknown>() == identity);
    EXPECT_EQ(nullptr, cube.As<IUnnamed>(IID_IAbsent)); // no identifier: named at the call

    ComPtr<IColored> none;
    EXPECT_EQ(E_NOINTERFACE, cube.As(IID_IAbsent, &none));
    EXPECT_EQ(nullptr, none);
    ComPtr<IColored> fromEmpty = ComPtr<ISolid>().As<IColored>(IID_IColored);
    EXPECT_EQ(nullptr, fromEmpty);
}

TEST(RefCounted, FreedOnceWhenTheLastOfManyThreadsLetsGo)
{
    Counters counters;
    ComPtr<CCube> cube = MakeComObject<CCube>(&counters);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([mine = cube] {
            for (int i = 0; i < kRounds; ++i) {
                ComPtr<ISolid> copy(mine);
                ComPtr<IColored> other = copy.As<IColored>(IID_IColored);
                ComPtr<IColored> moved(std::move(other));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1u, Count(cube.Get()));
    EXPECT_EQ(0, counters.destroyed);
    EXPECT_EQ(0u, cube.Reset());
    EXPECT_EQ(1, counters.destroyed);

    // And when the last reference is dropped by a thread rather than the creator.
    ComPtr<CCube> second = MakeComObject<CCube>(&counters);
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([mine = second] { ComPtr<IShape> keep(mine); });
    second.Reset();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(2, counters.destroyed);
}

} // namespace
