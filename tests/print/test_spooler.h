// tests/print/test_spooler.h
//
// A printer for tests, "Test Printer", added beside the spooler's own: it records what a
// document did and fails the call it is told to fail with the code it is given. And a print
// source that lays out a given number of pages, for jobs and engines to print.
#pragma once

#include "print/print_job.h"

#include <string>
#include <vector>

namespace glimmora::test {

inline constexpr const char* kTestPrinter = "Test Printer";

struct TestSpooler {
    // The call to fail ("StartDoc", "StartPage", "EndPage", "EndDoc") and its answer.
    std::string failCall;
    int failCode = SP_ERROR;
    int failAtPage = 0; // the page (from 0) whose StartPage or EndPage fails
    // What happened, in order: "StartDoc", "Page", "EndDoc", "AbortDoc".
    std::vector<std::string> calls;
    int Count(const std::string& call) const;
};

// Installs the test printer for the life of the object; its record is spooler.
class TestPrinterScope {
public:
    TestPrinterScope();
    ~TestPrinterScope();
    TestSpooler spooler;

private:
    gdi::PrinterDriver m_previous;
};

// Printer settings naming the test printer with a default Letter mode.
PrinterSettings TestPrinterSettings();

// Pages with one rectangle each.
void AddTestPages(PrintPageList& pages, int count);

// A print source of `pages` pages whose dialog answers `dialogResult` with `dialogHr`.
IPrintSource* CreateTestSource(int pages, DWORD dialogResult, HRESULT dialogHr, int* saves);

} // namespace glimmora::test
