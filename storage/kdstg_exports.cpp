// storage/kdstg_exports.cpp
//
// The three exported functions of libKdStg.so. Each returns a detail code and sets its out
// pointer only on success; no failure is ever reported as 0.
#include "storage/internal/db_table.h"
#include "storage/internal/file_factory.h"

namespace {

// A failed call whose detail says nothing gets the engine's own failure code, so callers
// that look only at the detail do not take it for success.
DWORD FailureDetail(DWORD detail)
{
    return detail ? detail : KDSTG_DETAIL_CANNOT_START;
}

// Runs make with a new factory and hands the root it made to the caller, who may not want
// it.
template <class Make> DWORD MakeRoot(IStgElement** root, Make&& make)
{
    DWORD detail = KDSTG_DETAIL_CANNOT_START;
    try {
        auto factory = std::make_shared<CStgFileFactory>();
        ComPtr<IStgElement> element;
        const HRESULT hr = make(*factory, element.GetAddressOf(), &detail);
        if (FAILED(hr) || !element)
            return FailureDetail(detail);
        if (root)
            *root = element.Detach();
        return 0;
    } catch (...) {
        return KDSTG_DETAIL_CANNOT_START;
    }
}

} // namespace

KDSTG_EXPORT DWORD kdStgCreateFile(const char* path, DWORD pageSize, IStgElement** root)
{
    return MakeRoot(root, [&](CStgFileFactory& factory, IStgElement** element, DWORD* detail) {
        return factory.Create(path, pageSize, element, detail);
    });
}

KDSTG_EXPORT DWORD kdStgOpenFile(
    const char* path, DWORD access, DWORD baseOffset, IStgElement** root)
{
    return MakeRoot(root, [&](CStgFileFactory& factory, IStgElement** element, DWORD* detail) {
        return factory.Open(path, access, baseOffset, element, detail);
    });
}

KDSTG_EXPORT DWORD kdStgOpenDBConnection(
    const char* path, const char* innerPath, DWORD access, DWORD baseOffset, IUnknown** connection)
{
    DWORD detail = KDSTG_DETAIL_CANNOT_START;
    try {
        auto object = ComPtr<CDbConnection>::Adopt(new CDbConnection());
        const HRESULT hr = object->Open(path, innerPath, access, baseOffset, &detail);
        if (FAILED(hr))
            return FailureDetail(detail);
        if (connection)
            *connection = static_cast<IDbConnectionInit*>(object.Detach());
        return 0;
    } catch (...) {
        return KDSTG_DETAIL_CANNOT_START;
    }
}
