// tests/platform/win32/shell/shell_link_test.cpp
//
// Shell links in their binary form: a round trip, every cut refused, and links as other
// writers make them (UTF-16 strings, an id list, extra data).
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

TEST(ShellLink, RoundTripAndEveryCutFails)
{
    ComPtr<CShellLink> link;
    ASSERT_EQ(CShellLink::Create(link.GetAddressOf()), S_OK);
    EXPECT_EQ(link->SetPath(""), E_INVALIDARG);
    ASSERT_EQ(link->SetPath("/photos/My Album.kda"), S_OK);
    link->SetDescription("My album");
    EXPECT_EQ(link->IsDirty(), S_OK);
    std::vector<BYTE> bytes;
    ASSERT_EQ(link->Save(bytes, TRUE), S_OK);
    EXPECT_EQ(link->IsDirty(), S_FALSE);
    bytes.push_back(0xEE); // what follows the link is not part of it

    ComPtr<CShellLink> back;
    CShellLink::Create(back.GetAddressOf());
    size_t used = 0;
    ASSERT_EQ(back->Load(bytes.data(), bytes.size(), &used), S_OK);
    EXPECT_EQ(used, bytes.size() - 1);
    char text[MAX_PATH];
    back->GetPath(text, sizeof text);
    EXPECT_STREQ(text, "/photos/My Album.kda");
    back->GetDescription(text, sizeof text);
    EXPECT_STREQ(text, "My album");
    back->GetPath(text, 7);
    EXPECT_STREQ(text, "/photo");

    for (size_t n = 0; n + 1 < bytes.size(); ++n)
        EXPECT_EQ(back->Load(bytes.data(), n, &used), E_FAIL) << n;
}

TEST(ShellLink, ReadsUnicodeStringsAndExtraData)
{
    // A link as other writers make it: a target id list, no link info, a relative path and a
    // description in UTF-16, and one extra data block.
    std::vector<BYTE> b = { 0x4C, 0, 0, 0, 0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
    const DWORD flags = 0x01 | 0x04 | 0x08 | 0x80;
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(flags >> (8 * i)));
    b.resize(0x4C, 0);
    b.insert(b.end(), { 3, 0, 1, 2, 3 }); // id list of 3 bytes
    auto wide = [&](const char* s) {
        b.push_back(static_cast<BYTE>(strlen(s)));
        b.push_back(0);
        for (const char* p = s; *p; ++p) {
            b.push_back(static_cast<BYTE>(*p));
            b.push_back(0);
        }
    };
    wide("Desc");
    wide("rel/path.jpg");
    b.insert(b.end(), { 8, 0, 0, 0, 0xAB, 0xCD, 0xEF, 0x01 }); // an extra block of 8 bytes
    b.insert(b.end(), { 0, 0, 0, 0 });
    ComPtr<CShellLink> link;
    CShellLink::Create(link.GetAddressOf());
    size_t used = 0;
    ASSERT_EQ(link->Load(b.data(), b.size(), &used), S_OK);
    EXPECT_EQ(used, b.size());
    char text[64];
    link->GetPath(text, sizeof text);
    EXPECT_STREQ(text, "rel/path.jpg");
    link->GetDescription(text, sizeof text);
    EXPECT_STREQ(text, "Desc");
}

TEST(ShellLink, ResolveFindsAMovedTargetByNameNearestFirstOrLeavesItLost)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/glimmora-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "a" / "deep" / "deeper");
    fs::create_directories(root / "b");
    std::ofstream(root / "a" / "deep" / "deeper" / "x.jpg") << "far";
    std::ofstream(root / "b" / "x.jpg") << "near";
    const std::string old = (root / "gone" / "x.jpg").string();

    ComPtr<CShellLink> link;
    ASSERT_EQ(CShellLink::Create(link.GetAddressOf()), S_OK);
    char path[MAX_PATH] = {};
    ASSERT_EQ(link->SetPath(old.c_str()), S_OK);
    std::vector<BYTE> saved;
    link->Save(saved, TRUE);
    EXPECT_TRUE(FAILED(link->Resolve(nullptr, 0))) << "no search unless asked";
    EXPECT_EQ(link->IsDirty(), S_FALSE);
    // The old folder is gone: the search starts at the nearest folder left, nearer ones first.
    EXPECT_EQ(link->Resolve(nullptr, SLR_ANY_MATCH | SLR_NO_UI), S_OK);
    ASSERT_EQ(link->GetPath(path, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(path), (root / "b" / "x.jpg").string());
    EXPECT_EQ(link->IsDirty(), S_OK);

    // Nothing of the name anywhere below: lost, and the link keeps its path.
    const std::string other = (root / "gone" / "y.jpg").string();
    ASSERT_EQ(link->SetPath(other.c_str()), S_OK);
    EXPECT_EQ(link->Resolve(nullptr, SLR_ANY_MATCH | SLR_NO_UI), S_FALSE);
    ASSERT_EQ(link->GetPath(path, MAX_PATH), S_OK);
    EXPECT_EQ(std::string(path), other);
    fs::remove_all(root);
}
