// tests/support/fake_browser.h
//
// A desktop whose web browser (its program for text files too) is a small script. HOME and the XDG folders point into the
// test's home; the system's MIME database is seen (a page is known as a web page) but none of
// its applications, so the only browser is the one made here, or none at all. The script
// records the one argument it was started with. GIO reads the default applications once per
// process: a suite that opens pages runs each test in a process of its own (APART).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace glimmora::test {

class FakeBrowser {
public:
    // With installed false the desktop has no browser.
    explicit FakeBrowser(bool installed = true);
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // The page the browser was started with, waiting for it a bounded time; empty when it
    // was not started.
    std::string OpenedPage() const;
    // Forgets the page recorded, so that the next one can be waited for.
    void Clear() const;

private:
    std::string m_record;
    std::map<std::string, std::optional<std::string>> m_saved; // the variables as they were
};

} // namespace glimmora::test
