// tests/core/start_entry_test.cpp
//
// The start entry point as far as it goes without windows: a first instance records where the
// library lives and saves the options; while another holder has the single-instance event, a
// start hands over and writes nothing.
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "platform/win32/kernel/kernel.h"

#include <gtest/gtest.h>

TEST(StartEntry, FirstInstanceWritesPathAndSavesOptions)
{
    ASSERT_EQ(kdxStartCorvan(""), 0);

    CString folder = GetLibraryFolder();
    EXPECT_FALSE(folder.IsEmpty());
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), folder);
    // SaveOptions ran: an option that only exists once saved is there with its default.
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 100u);
}

TEST(StartEntry, RunningInstanceKeepsTheStartFromWriting)
{
    HANDLE running = CreateEvent(nullptr, FALSE, FALSE, "CorvaWorldWideEvent");
    ASSERT_NE(running, nullptr);

    EXPECT_EQ(kdxStartCorvan("/album:x.kda"), 0);
    EXPECT_EQ(ReadSettingString("General", "Path", "(none)"), CString("(none)"));
    EXPECT_EQ(ReadSettingDword("General", "Gamma", 0), 0u);

    CloseHandle(running);
}
