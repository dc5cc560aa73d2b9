// filters/output_file.cpp
//
// The export's output file: a temporary file beside the target, renamed over it on commit.
#include "filters/internal/output_file.h"

#include "filters/settings.h"

#include <sys/stat.h>
#include <unistd.h>

namespace corvacnv {

namespace {

constexpr size_t kFlushAt = 65536; // bytes gathered before one write call

} // namespace

bool COutputFile::Open(const std::string& path)
{
    Discard();
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // The file is replaced only where it could have been opened for writing: a read-only
    // file or a folder of that name refuses the export at once, not at the rename.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    m_path = path;
    m_temporary = JoinPath(
        GetFolderOfPath(path), ("." + name + ".~kdx" + std::to_string(getpid())).c_str());
    m_handle = CreateFile(m_temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    m_failed = m_handle == INVALID_HANDLE_VALUE;
    return !m_failed;
}

bool COutputFile::Write(const std::string& bytes)
{
    if (!IsOpen() || m_failed) {
        m_failed = true;
        return false;
    }
    m_buffer += bytes;
    return m_buffer.size() < kFlushAt || Flush();
}

bool COutputFile::Flush()
{
    size_t done = 0;
    while (!m_failed && done < m_buffer.size()) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(m_buffer.size() - done, 1u << 20));
        if (!WriteFile(m_handle, m_buffer.data() + done, want, &written, nullptr) || written == 0)
            m_failed = true;
        done += written;
    }
    m_buffer.clear();
    return !m_failed;
}

bool COutputFile::Commit()
{
    if (!IsOpen())
        return false;
    const bool ok = Flush() && FlushFileBuffers(m_handle);
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (!ok || !MoveFileEx(m_temporary.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        m_failed = true;
        DeleteFile(m_temporary.c_str());
        return false;
    }
    return true;
}

void COutputFile::Discard()
{
    if (!IsOpen())
        return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    DeleteFile(m_temporary.c_str());
    m_buffer.clear();
}

} // namespace corvacnv
