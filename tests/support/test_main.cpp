// tests/support/test_main.cpp
//
// The main() of every test program: GoogleTest with a listener that gives each test its own
// temporary GLIMMORA_HOME and removes it afterwards.
#include <gtest/gtest.h>

namespace glimmora::test {
void SetUpTempHome();
void TearDownTempHome();
} // namespace glimmora::test

namespace {

class TempHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { glimmora::test::SetUpTempHome(); }
    void OnTestEnd(const ::testing::TestInfo&) override { glimmora::test::TearDownTempHome(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TempHomeListener);
    return RUN_ALL_TESTS();
}
