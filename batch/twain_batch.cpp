// batch/twain_batch.cpp
//
// The TWAIN batch run: the kit's page loop drives the processor item by item in the calling
// thread; the processor's log and counters are used exactly as its own worker uses them.
#include "batch/twain_batch.h"

#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "batch/scenario_function.h"
#include "imagefile/acquisition/twain_acquisition.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit_twain.h"

int TwainPageCallback(KitBitmap* page, void* data)
{
    FixTwainResolution(page);
    auto* processor = static_cast<CBatchProcessor*>(data);
    if (!processor) {
        KitFreeBitmap(page);
        return 0;
    }
    CString name;
    name.Format("%03lu", static_cast<unsigned long>(processor->GetIncrement() + 1));
    auto* item = new CBatchItem(name);
    item->SetBitmap(CopyBitmap(page), 0);
    KitFreeBitmap(page);
    CString status;
    const int result = processor->RunEveryImage(item, &status, nullptr);
    if (result == kOutcomeSuccess) {
        processor->WriteLog(status, TRUE);
        processor->AddProcessedCount(1);
    } else if (result == kOutcomeError || result == kOutcomeFatal) {
        processor->WriteLog(status, FALSE);
    }
    item->FreeWorkData();
    if (CPtrArray* items = processor->GetItems())
        items->Add(item);
    else
        delete item;
    processor->PublishIncrement(); // counts the page and hands the number to the naming steps
    return processor->IsStopRequested() || result == kOutcomeFatal ? 0 : 1;
}

int AcquireTwainBatch(HWND window, CBatchProcessor* processor, CScenario* scenario)
{
    if (!processor || !scenario)
        return kBatchFatal;
    KitBitmapPtr page = KitBitmapPtr::New();
    processor->SetScenario(scenario);
    processor->OpenLog();
    processor->ResetIncrement();
    DWORD flags = 3;
    if (CParamBag* bag = processor->GetParamBag())
        flags = bag->GetDwordOr(kBagTwainFlags, 3);
    const int code = KitTwainAcquireMulti(window, page.Get(), flags, TwainPageCallback, processor);
    // A choice of the options page that the scanner does not offer leaves the scan to the
    // scanner's own value; the log says which.
    processor->WriteLog(DescribeDeclinedTwainValues(), TRUE);
    KitTwainClose(window);
    page.Reset();
    int result = kBatchCompleted;
    CString status;
    if (code == kTwainCancelled) {
        result = kBatchStopped;
    } else if (code != KIT_TWAIN_SUCCESS) {
        result = kBatchFatal;
        TwainErrorText(code, status, "Acquire image");
        processor->WriteLog(status + "\r\n", FALSE);
    }
    processor->CloseLog(result);
    return result;
}
