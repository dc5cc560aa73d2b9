// storage/kdstg_exports.cpp
//
// The three exported functions of libKdStg.so.
#include "storage/kdstg.h"

KDSTG_EXPORT DWORD kdStgCreateFile(const char* path, DWORD pageSize, IStgElement** root)
{
    return KDSTG_DETAIL_CANNOT_START;
}

KDSTG_EXPORT DWORD kdStgOpenFile(
    const char* path, DWORD access, DWORD baseOffset, IStgElement** root)
{
    return KDSTG_DETAIL_CANNOT_START;
}

KDSTG_EXPORT DWORD kdStgOpenDBConnection(
    const char* path, const char* innerPath, DWORD access, DWORD baseOffset, IUnknown** connection)
{
    return KDSTG_DETAIL_CANNOT_START;
}
