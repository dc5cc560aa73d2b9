// tests/platform/win32/kernel/counted_test.cpp
//
// CCounted: the creator's reference is the first, the Release that reaches 0 destroys the
// object as its own class (non-virtual and private destructors included), an interface's
// AddRef and Release are answered by the count, and references taken and dropped on several
// threads at once leave exactly one destruction.
#include "platform/win32/kernel/counted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_countedDestroyed { 0 };

// No virtual destructor, and a private one: the count deletes it as itself.
class CCountedPlain final : public CCounted<CCountedPlain> {
public:
    static CCountedPlain* Create() { return new CCountedPlain; }

private:
    friend class CCounted<CCountedPlain>;
    CCountedPlain() = default;
    ~CCountedPlain() { ++g_countedDestroyed; }
};

struct ICountedCounter {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual int Value() = 0;

protected:
    virtual ~ICountedCounter() = default;
};

class CCountedCounter : public CCounted<CCountedCounter, ICountedCounter> {
public:
    int Value() override { return 7; }

protected:
    friend class CCounted<CCountedCounter, ICountedCounter>;
    ~CCountedCounter() override { ++g_countedDestroyed; }
};

// Reached through the base: the virtual destructor of the class the count names runs the
// derived one.
class CDerivedCountedCounter final : public CCountedCounter {
public:
    explicit CDerivedCountedCounter(bool* gone)
        : m_gone(gone)
    {
    }
    ~CDerivedCountedCounter() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST(CountedTest, CountsFromTheCreatorsReferenceAndDestroysAtZero)
{
    g_countedDestroyed = 0;
    CCountedPlain* plain = CCountedPlain::Create();
    EXPECT_EQ(plain->GetRefCount(), 1u);
    EXPECT_EQ(plain->AddRef(), 2u);
    EXPECT_EQ(plain->Release(), 1u);
    EXPECT_EQ(g_countedDestroyed, 0);
    EXPECT_EQ(plain->Release(), 0u); // the sanitizer reports a leak otherwise
    EXPECT_EQ(g_countedDestroyed, 1);
}

TEST(CountedTest, AnswersTheInterfacesCountThroughItsVirtuals)
{
    g_countedDestroyed = 0;
    bool gone = false;
    ICountedCounter* counter = new CDerivedCountedCounter(&gone);
    EXPECT_EQ(counter->Value(), 7);
    EXPECT_EQ(counter->AddRef(), 2u);
    EXPECT_EQ(counter->Release(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_TRUE(gone);
    EXPECT_EQ(g_countedDestroyed, 1);
}

TEST(CountedTest, ReferencesOfManyThreadsEndInOneDestruction)
{
    g_countedDestroyed = 0;
    CCountedPlain* plain = CCountedPlain::Create();
    constexpr int kThreads = 4;
    constexpr int kRounds = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        plain->AddRef(); // the thread's own, dropped as its last act
        threads.emplace_back([plain] {
            for (int i = 0; i < kRounds; ++i) {
                plain->AddRef();
                plain->Release();
            }
            plain->Release();
        });
    }
    plain->Release(); // the creator's, while the threads still run
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(g_countedDestroyed, 1);
}

} // namespace
