// platform/win32/shell/shell_link.h
//
// Shell links: a target path and a description, kept in the standard binary shell link
// form (a 76-byte header with the link class id, a LinkInfo block holding the local base
// path, the description as a name string, and the terminal block of the extra data). The
// shell layer sits below COM here, so CShellLink is a counted object (CCounted) with the
// operations of IShellLinkA and IPersistStream on a byte buffer rather than a COM object.
// Reading checks every offset and length against the buffer.
#pragma once

#include "platform/win32/kernel/counted.h"
#include "platform/win32/kernel/kernel.h"

#include <string>
#include <vector>

#define SLR_NO_UI 0x0001u
#define SLR_ANY_MATCH 0x0002u

class CShellLink final : public CCounted<CShellLink> {
public:
    static HRESULT Create(CShellLink** out);

    HRESULT SetPath(LPCSTR path); // E_INVALIDARG for a null or empty path
    HRESULT GetPath(LPSTR buffer, int size) const; // the raw target path, cut to size - 1
    HRESULT SetDescription(LPCSTR description);
    HRESULT GetDescription(LPSTR buffer, int size) const;
    // S_OK when the target is there. With SLR_ANY_MATCH a missing target is looked for by its
    // name below the nearest folder of its old path that still exists and, when none is found
    // and SLR_NO_UI is clear, the person is asked to point at it (owned by owner); S_OK with the
    // new target (the link then is dirty), S_FALSE when it stays lost. Without SLR_ANY_MATCH a
    // missing target is the failure ERROR_FILE_NOT_FOUND.
    HRESULT Resolve(HWND owner, DWORD flags);
    // S_OK when changed since the last save or load, S_FALSE otherwise.
    HRESULT IsDirty() const;

    // The persistent form appended to out.
    HRESULT Save(std::vector<BYTE>& out, BOOL clearDirty);
    // Reads one link from the front of data; *used gets its length. E_FAIL for data that is
    // not a whole link (the link keeps what it had).
    HRESULT Load(const BYTE* data, size_t size, size_t* used);

private:
    friend class CCounted<CShellLink>;
    CShellLink() = default;
    ~CShellLink() = default;

    std::string m_path;
    std::string m_description;
    DWORD m_attributes = 0;
    FILETIME m_created {};
    FILETIME m_accessed {};
    FILETIME m_written {};
    DWORD m_size = 0;
    bool m_dirty = false;
};
