// The extension test of the format handlers.
#include "imagefile/file_extension.h"

#include <gtest/gtest.h>

namespace {

TEST(FileExtension, LastElementOnlyAnyCase)
{
    EXPECT_TRUE(HasExtension("/x/photo.JPG", ".jpg"));
    EXPECT_FALSE(HasExtension("/x.d/photo", ".d"));
    EXPECT_FALSE(HasExtension("", ".jpg"));
    EXPECT_FALSE(HasExtension(nullptr, ".jpg"));
}

} // namespace
