// tests/platform/win32/kernel/stub_test.cpp
//
// The stub marker: each place that is not built says so once, from whichever thread reaches
// it first, and always answers E_NOTIMPL. Each test has places of its own, since a place
// that has spoken stays quiet for the rest of the process.
#include "platform/win32/kernel/stub.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The line of the marker comes back through `line`, so the expected text needs no numbers.
HRESULT UnbuiltOpen(int* line)
{
    return (*line = __LINE__, GLIMMORA_STUB());
}
HRESULT UnbuiltClose(int* line)
{
    return (*line = __LINE__, GLIMMORA_STUB());
}
HRESULT UnbuiltFromThreads()
{
    return GLIMMORA_STUB();
}

std::string StubTestLine(const char* function, int line)
{
    return std::string("stub: ") + function + " (stub_test.cpp:" + std::to_string(line) + ")\n";
}

size_t StubTestCount(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Stub, EachPlaceSaysSoOnceAndAlwaysAnswersNotImplemented)
{
    int openLine = 0;
    int closeLine = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(UnbuiltOpen(&openLine), E_NOTIMPL);
        EXPECT_EQ(UnbuiltClose(&closeLine), E_NOTIMPL);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said, StubTestLine("UnbuiltOpen", openLine) + StubTestLine("UnbuiltClose", closeLine));
}

TEST(Stub, APlaceReachedFromManyThreadsAtOnceSpeaksOnce)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 200;
    std::atomic<int> answers { 0 };
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kCalls; ++i)
                if (UnbuiltFromThreads() == E_NOTIMPL)
                    ++answers;
        });
    for (auto& thread : threads)
        thread.join();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answers.load(), kThreads * kCalls);
    EXPECT_EQ(StubTestCount(said, "stub: UnbuiltFromThreads ("), 1u) << said;
}

} // namespace
