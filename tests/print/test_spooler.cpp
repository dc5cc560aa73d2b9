// tests/print/test_spooler.cpp
//
// The test printer (a device that records and fails on request) and the test print source.
#include "tests/print/test_spooler.h"

#include <algorithm>
#include <cstring>

namespace glimmora::test {

namespace {

// The record that new test devices write to. It is set only while a TestPrinterScope exists, and
// the scope's end clears it instead of restoring an earlier one, so scopes must not be nested.
TestSpooler* g_current = nullptr;

// Writes what happens into a TestSpooler it does not own, so the device must not outlive the scope
// that holds the record.
class TestDevice final : public gdi::PrintDevice {
public:
    explicit TestDevice(TestSpooler* s)
        : m_spooler(s)
    {
    }
    gdi::PrintDeviceCaps Caps() const override
    {
        gdi::PrintDeviceCaps caps;
        // A Letter sheet at 100 dpi, 8.5 x 11 inches being 850 x 1100 pixels, printable to its
        // very edges.
        caps.dpiX = caps.dpiY = 100;
        caps.paperWidth = caps.printableWidth = 850;
        caps.paperHeight = caps.printableHeight = 1100;
        return caps;
    }
    int StartDoc(const std::string&, const std::string&) override
    {
        // Recorded before the failure is decided, so a StartDoc that fails still shows up in
        // calls. The page counter restarts for each document.
        m_spooler->calls.push_back("StartDoc");
        m_page = 0;
        return Fails("StartDoc") ? m_spooler->failCode : 1;
    }
    int StartPage() override { return Fails("StartPage") ? m_spooler->failCode : 1; }
    int PrintPage(const display::Surface&) override
    {
        // This stands for "EndPage" in failCall. A failing page is neither recorded nor counted:
        // with failAtPage 1 the calls are "StartDoc" and one "Page".
        if (Fails("EndPage"))
            return m_spooler->failCode;
        m_spooler->calls.push_back("Page");
        ++m_page;
        return 1;
    }
    int EndDoc() override
    {
        m_spooler->calls.push_back("EndDoc");
        // Compared directly, without Fails, because that would also require the page to match.
        // After three pages m_page is 3, and the default failAtPage of 0 would never let EndDoc
        // fail.
        return m_spooler->failCall == "EndDoc" ? m_spooler->failCode : 1;
    }
    void AbortDoc() override { m_spooler->calls.push_back("AbortDoc"); }

private:
    // StartDoc fails whatever the page. The page calls fail only when m_page, the number of pages
    // finished and so the index of the current one, equals failAtPage.
    bool Fails(const char* call) const
    {
        return m_spooler->failCall == call
            && (std::strcmp(call, "StartDoc") == 0 || m_page == m_spooler->failAtPage);
    }
    TestSpooler* m_spooler;
    int m_page = 0;
};

class TestSource final : public CRefCounted<Implements<IPrintSource, IID_IPrintSource>> {
public:
    TestSource(int pages, DWORD result, HRESULT hr, int* saves)
        : m_pages(pages)
        , m_result(result)
        , m_hr(hr)
        , m_saves(saves)
    {
    }
    HRESULT GetSinglePage(DWORD* single) override
    {
        *single = m_pages <= 1;
        return S_OK;
    }
    HRESULT GetPreviewBitmapLimit(DWORD* use, SIZE*, PageInfo*) override
    {
        *use = 0;
        return S_OK;
    }
    // Shows no dialog and answers at once. The result is written even when the returned code is a
    // failure, so tests can combine the two freely.
    HRESULT RunPrintDialog(IPrintJob* job, DWORD* result, LPCTSTR) override
    {
        if (!job)
            return E_INVALIDARG;
        if (result)
            *result = m_result;
        return m_hr;
    }
    HRESULT LoadSettings(LPCTSTR) override { return S_OK; }
    HRESULT SaveSettings(LPCTSTR) override
    {
        // The counter belongs to the test and may be null when the number of saves does not
        // matter.
        if (m_saves)
            ++*m_saves;
        return S_OK;
    }
    HRESULT BuildPages(
        PrintPageList* pages, PageInfo*, PrintLayoutCallback callback, void* data) override
    {
        for (int i = 0; i < m_pages; ++i) {
            // The callback is asked before each page is added. If it refuses on its third call,
            // two pages remain in the list and the method still returns S_OK.
            if (callback && !callback(this, pages, data, m_pages, nullptr))
                break;
            AddTestPages(*pages, 1);
        }
        return S_OK;
    }
    HRESULT DrawLayoutSample(HDC, const RECT*, const SIZE*) override { return S_OK; }
    HRESULT GetPageRange(PageRange* range) override
    {
        *range = PageRange {};
        return S_OK;
    }
    BOOL CheckMargins(CString*, PageInfo*) override { return TRUE; }
    BOOL GetPrintToFile(char buffer[260]) override
    {
        if (m_file.empty())
            return FALSE;
        std::strcpy(buffer, m_file.c_str());
        return TRUE;
    }
    HRESULT SetPrintToFile(LPCTSTR name) override
    {
        // A null name clears the file, after which GetPrintToFile answers FALSE and leaves its
        // buffer alone.
        m_file = name ? name : "";
        return S_OK;
    }
    FieldMaskSet* GetDocument(IFieldDocument** document) override
    {
        if (document)
            *document = nullptr;
        return nullptr;
    }

private:
    int m_pages;
    DWORD m_result;
    HRESULT m_hr;
    int* m_saves;
    std::string m_file;
};

} // namespace

int TestSpooler::Count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

TestPrinterScope::TestPrinterScope()
{
    m_previous = gdi::GetPrinterDriver();
    g_current = &spooler;
    // A local copy is captured by value, so the installed function does not depend on this object.
    // It handles only the test printer's name and passes others to the earlier driver, or returns
    // null if there was none.
    gdi::PrinterDriver previous = m_previous;
    gdi::SetPrinterDriver([previous](const std::string& device,
                              const DEVMODEA* mode) -> std::unique_ptr<gdi::PrintDevice> {
        if (device == kTestPrinter)
            return std::make_unique<TestDevice>(g_current);
        return previous ? previous(device, mode) : nullptr;
    });
}

TestPrinterScope::~TestPrinterScope()
{
    // The earlier driver goes back first, so the test driver is no longer installed when the
    // record it uses is cleared.
    gdi::SetPrinterDriver(m_previous);
    g_current = nullptr;
}

PrinterSettings TestPrinterSettings()
{
    PrinterSettings settings;
    settings.ResetToDefault(kTestPrinter);
    return settings;
}

void AddTestPages(PrintPageList& pages, int count)
{
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<PrintPage>();
        // In twips, 1440 to the inch: a one-inch square placed one inch from the left and the top.
        RECT r { 1440, 1440, 2880, 2880 };
        page->AddRectangle(&r);
        page->m_complete = 1;
        pages.Add(std::move(page));
    }
}

IPrintSource* CreateTestSource(int pages, DWORD dialogResult, HRESULT dialogHr, int* saves)
{
    return new TestSource(pages, dialogResult, dialogHr, saves);
}

} // namespace glimmora::test
