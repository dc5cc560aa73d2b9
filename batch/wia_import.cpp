// batch/wia_import.cpp
//
// The camera import. The selection dialog's thread registered every item in the global
// interface table; the transfer worker and the deletion afterwards take them from there by
// cookie. Entries that were not written stay out of the results and are never deleted from
// the camera.
#include "batch/wia_import.h"

#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "imagefile/acquisition/wia_select_dialog.h"
#include "imagefile/acquisition/wia_transfer.h"
#include "platform/afx/wnd.h"
#include "platform/win32/user/user.h"

namespace {

// REGDB_E_CLASSNOTREG means the COM class is not registered on this machine, so it gets a text of
// its own from the resources; other codes are worded by FormatWiaError.
void ShowImportError(HWND owner, HRESULT hr)
{
    CString text;
    if (hr == REGDB_E_CLASSNOTREG)
        text = LoadResString(59982);
    else
        FormatWiaError(hr, text);
    AppMessageBox(owner, text, MB_OK | MB_ICONSTOP);
}

// Compares names without regard to case and returns the first match, or null. The pointer leads
// into the vector, so it holds only while no entry is added or removed.
const WiaTransferEntry* FindEntry(const std::vector<WiaTransferEntry>& entries, const CString& name)
{
    for (const WiaTransferEntry& entry : entries)
        if (entry.fileName.CompareNoCase(name) == 0)
            return &entry;
    return nullptr;
}

} // namespace

HRESULT ImportFromWiaDevice(
    HWND owner, CBatchProcessor* processor, std::vector<CStringPair>* results)
{
    // A missing processor and a missing bag end in the same check, before a dialog or message
    // appears.
    CParamBag* bag = processor ? processor->GetParamBag() : nullptr;
    if (!bag)
        return E_INVALIDARG;
    WiaTransferJob job;
    bag->GetString(kBagDestFolder, job.destinationFolder);
    // The table comes first because the selection dialog is given it along with the manager. If
    // creating it fails, the manager is skipped and the one check below reports either error.
    HRESULT hr = CreateGlobalInterfaceTable(job.interfaceTable.GetAddressOf());
    ComPtr<IWiaDevMgr> manager;
    if (SUCCEEDED(hr))
        hr = CreateWiaDevMgr(manager.GetAddressOf());
    if (FAILED(hr)) {
        ShowImportError(owner, hr);
        return hr;
    }
    CWiaSelectDlg select(CWnd::FromHandle(owner), manager.Get(), job.interfaceTable.Get());
    switch (select.DoModal()) {
    case IDOK:
        break;
    case IDABORT: // no camera: the chooser told why
        // The caller must see a failure here, so a device error that is not a failure code is
        // replaced by E_FAIL.
        return FAILED(select.GetDeviceError()) ? select.GetDeviceError() : E_FAIL;
    default: // the person chose nothing: a run they stopped, not one that completed
        return S_FALSE;
    }
    if (owner)
        ::UpdateWindow(owner);
    job.deviceId = select.GetDeviceId();
    job.existingFileMode = bag->GetDwordOr(kBagOverwriteFile, 0);
    job.autoRotate = select.m_autoRotate;
    for (const WiaItemRecord* record : select.GetPictures()) {
        if (!record->checked || !record->item || !record->cookie)
            continue;
        WiaTransferEntry entry;
        record->item->GetItemType(&entry.itemType);
        entry.cookie = record->cookie;
        GetWiaItemFileName(record->item.Get(), &entry.fileName);
        GetAttachedSoundName(record->item.Get(), &entry.soundName);
        entry.itemTime = record->time;
        job.entries.push_back(entry);
        if (entry.soundName.IsEmpty())
            continue;
        // The first sound of that name follows its picture in the list: a picture with a sound
        // gives two entries, picture then sound. Without a match the picture keeps its sound name,
        // but the lookup after the transfer finds no entry and the pair's second stays empty.
        for (const WiaSoundRecord* sound : select.GetSounds())
            if (sound->item && sound->fileName.CompareNoCase(entry.soundName) == 0) {
                WiaTransferEntry soundEntry;
                sound->item->GetItemType(&soundEntry.itemType);
                soundEntry.cookie = sound->cookie;
                soundEntry.fileName = sound->fileName;
                // The pair names the sound as the camera spells it.
                job.entries.back().soundName = sound->fileName;
                // Pushed only after the spelling is corrected, since back() is the picture's entry
                // until this line and the sound's from then on.
                job.entries.push_back(soundEntry);
                break;
            }
    }
    // The worker gets the address of the local job, so this function must not return before the
    // thread has ended; the unlimited wait below ensures that.
    job.thread = ::CreateThread(nullptr, 0, WiaTransferThread, &job, CREATE_SUSPENDED, nullptr);
    if (!job.thread) {
        ShowImportError(owner, E_FAIL);
        return E_FAIL;
    }
    {
        CWiaTransferDlg progress(CWnd::FromHandle(owner), &job);
        progress.DoModal();
    }
    job.stop = 1;
    // A dialog that never activated leaves the worker suspended; it then only sees the stop.
    ::ResumeThread(job.thread);
    // Paints the owner now, because the wait below keeps this thread from handling messages.
    if (owner)
        ::UpdateWindow(owner);
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    ::WaitForSingleObject(job.thread, INFINITE);
    ::CloseHandle(job.thread);
    job.thread = nullptr;
    job.progressWindow = nullptr;
    // 1 equals S_FALSE. A stopped run still goes through both loops, so files finished before the
    // stop are logged and returned.
    const HRESULT result = job.stopped ? 1 : 0;

    // Sounds are entries too, so a picture and its sound, both done, add 2 to the processed count.
    // An entry neither done nor with an error text leaves no log line.
    for (const WiaTransferEntry& entry : job.entries) {
        if (entry.done) {
            processor->WriteLog(entry.infoText, TRUE);
            processor->AddProcessedCount(1);
        } else if (!entry.errorText.IsEmpty()) {
            processor->WriteLog(entry.errorText, FALSE);
        }
    }
    for (const WiaTransferEntry& entry : job.entries) {
        // A sound gets no pair of its own; it appears only as the second of its picture's pair,
        // and only if its own transfer was done.
        if (results && entry.done && !(entry.itemType & WiaItemTypeAudio)) {
            CStringPair pair;
            pair.first = CombinePath(job.destinationFolder, entry.fileName);
            const WiaTransferEntry* sound
                = entry.soundName.IsEmpty() ? nullptr : FindEntry(job.entries, entry.soundName);
            if (sound && sound->done)
                pair.second = CombinePath(job.destinationFolder, entry.soundName);
            results->push_back(pair);
        }
        // Runs for sounds as well, and also when results is null. A failed lookup or deletion does
        // not change the returned result.
        if (select.m_deleteAfterTransfer && entry.done) {
            ComPtr<IWiaItem> item;
            if (SUCCEEDED(job.interfaceTable->GetInterfaceFromGlobal(
                    entry.cookie, IID_IWiaItem, reinterpret_cast<void**>(item.GetAddressOf()))))
                item->DeleteItem(0);
        }
    }
    ::SetCursor(old);
    return result;
}
