// tests/platform/ole/global_interface_table_test.cpp
//
// The global interface table: an interface registered under a cookie comes back from another
// thread with a reference of its own, a revoked cookie answers E_INVALIDARG, and the table
// lets go of what it still holds when it goes.
#include "platform/ole/global_interface_table.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/hglobal_stream.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(GlobalInterfaceTable, RegisteredInterfacesComeBackFromAnyThreadUntilRevoked)
{
    ComPtr<IGlobalInterfaceTable> table;
    ASSERT_EQ(CreateGlobalInterfaceTable(table.GetAddressOf()), S_OK);
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(stream.Get(), IID_IStream, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);

    HRESULT got = E_FAIL;
    bool same = false;
    std::thread other([&] {
        ComPtr<IStream> back;
        got = table->GetInterfaceFromGlobal(
            cookie, IID_IStream, reinterpret_cast<void**>(back.GetAddressOf()));
        same = back.Get() == stream.Get();
    });
    other.join();
    EXPECT_EQ(got, S_OK);
    EXPECT_TRUE(same);

    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    ComPtr<IStream> gone;
    EXPECT_EQ(table->GetInterfaceFromGlobal(
                  cookie, IID_IStream, reinterpret_cast<void**>(gone.GetAddressOf())),
        E_INVALIDARG);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);

    // Still registered when the table goes: the table's reference is released with it.
    ASSERT_EQ(table->RegisterInterfaceInGlobal(stream.Get(), IID_IStream, &cookie), S_OK);
    table.Reset();
    // The count itself is what is checked: ours and the one taken here, none of the table's.
    EXPECT_EQ(stream->AddRef(), 2u);
    stream->Release();
}

} // namespace
