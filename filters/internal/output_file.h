// filters/internal/output_file.h
//
// The file an export writes: bytes go to a temporary file beside the target, and only a
// Commit after writes that all succeeded renames it over the target, so a failed or abandoned
// export never leaves a half-written file where the user expects the result.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>

namespace corvacnv {

class COutputFile {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile() { Discard(); }

    // Creates the temporary file beside path; false with the last error when it cannot.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Appends bytes; false (and failed for good) when the file is not open or a write fails.
    bool Write(const std::string& bytes);
    bool Failed() const { return m_failed; }
    // Flushes and renames over the target; false (and the temporary removed) after any failure.
    bool Commit();
    // Removes the temporary file; the target is left as it was.
    void Discard();

private:
    bool Flush();

    HANDLE m_handle = INVALID_HANDLE_VALUE; // the temporary file
    std::string m_path; // the target
    std::string m_temporary; // beside the target
    std::string m_buffer; // bytes not yet written
    bool m_failed = false; // a write failed: the file will not be committed
};

} // namespace corvacnv
