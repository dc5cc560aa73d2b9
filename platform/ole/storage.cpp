// platform/ole/storage.cpp
//
// The compound-file engine behind storage.h (being written).
#include "platform/ole/storage.h"

const IID IID_IStorage
    = { 0x0000000B, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
const IID IID_IEnumSTATSTG
    = { 0x0000000D, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };

HRESULT StgCreateDocfile(const OLECHAR*, DWORD, DWORD, IStorage** ppstgOpen)
{
    if (ppstgOpen)
        *ppstgOpen = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT StgOpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage** ppstgOpen)
{
    if (ppstgOpen)
        *ppstgOpen = nullptr;
    return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT StgIsStorageFile(const OLECHAR*)
{
    return STG_E_UNIMPLEMENTEDFUNCTION;
}
