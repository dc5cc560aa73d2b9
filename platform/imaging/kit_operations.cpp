// platform/imaging/kit_operations.cpp
//
// The operation table and the one runner every operation goes through. A row declares the
// parameters (with the code the operation's own function has always given for a refused
// value), the depths taken and the output; the kernels live with their families
// (kit_geometry.cpp, kit_color.cpp, kit_color_adjust.cpp, kit_bitmap.cpp).
#include "platform/imaging/kit_operations.h"

#include "platform/imaging/internal/kit_operation_model.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace glimmora::kit {

// Carries a table row and a bitmap from refusal to result: the declared checks, the model's own
// check, Prepare, then the route the plan names. KitApplyOperation and KitRunOperation both end in
// ApplyOperation, where a plan is already done, calls a composite function, or runs a row kernel
// over the bitmap itself or into a newly allocated output. RunRows expects Begin to have been
// called, announces each band through Band, makes the rows with Row and merges forks with Join.
// The bands share one atomic row count and stop flag, and the thread setting is process-wide.
KitShape SameShape(const KitBitmap* input, const long*)
{
    return KitShape { input->Width, input->Height, input->BitsPerPixel };
}

namespace {

// --- Outputs that differ from the input --------------------------------------------------------

KitShape ResizeOutput(const KitBitmap* in, const long* v)
{
    // Both sides have passed the range 1..kSide by the time the output is sized, so the casts to
    // LONG lose nothing.
    return KitShape { LONG(v[0]), LONG(v[1]), in->BitsPerPixel };
}

KitShape TrimOutput(const KitBitmap* in, const long* v)
{
    // Only width and height shape the output; left and top (v[0], v[1]) choose where it is read
    // from. The declared ranges know nothing of the bitmap's own size.
    return KitShape { LONG(v[2]), LONG(v[3]), in->BitsPerPixel };
}

KitShape GreyOutput(const KitBitmap* in, const long*)
{
    return KitShape { in->Width, in->Height, 8 };
}

KitShape DepthOutput(const KitBitmap* in, const long* v)
{
    // The declared range takes any number from 1 to 32, not just the depths the kit keeps, so the
    // value goes through RoundDepth before it becomes an output depth.
    return KitShape { in->Width, in->Height, RoundDepth(int(v[0])) };
}

// --- The table -------------------------------------------------------------------------------

constexpr int kInv = KIT_ERROR_INV_PARAMETER;
constexpr int kRange = KIT_ERROR_INV_RANGE;
constexpr long kSide = kMaxSide;

// The colour adjustments share one declaration of their change.
constexpr KitParameter Change(const char* name, long limit)
{
    // The range is symmetric with a default of no change: Change("angle", 360) takes -360..360.
    // The type is a plain integer, not a turn, so a hue angle of 400 is refused where the angle of
    // rotate would first lose its whole turn.
    return KitParameter { name, KIT_PARAM_INTEGER, -limit, limit, 0, 1, kInv };
}

// Values are matched to parameters by position, and ParameterCount drives every loop over them, so
// it must agree with the initialisers beside it. Lookup returns the first row with a matching
// name, so a repeated name would hide the later row.
const KitOperation kOperations[] = {
    // name, description, parameter count,
    //   parameters { name, type, minimum, maximum, default, step, error },
    //   depths taken, output, model
    { "flip", "Turn upside down", 0, {}, KIT_DEPTH_ALL, SameShape, &kFlipModel },
    { "mirror", "Mirror left to right", 0, {}, KIT_DEPTH_ALL, SameShape, &kMirrorModel },
    { "rotate", "Turn by an angle (hundredths of a degree, clockwise)", 3,
        { { "angle", KIT_PARAM_TURN, -36000, 36000, 9000, 1, KIT_ERROR_FEATURE_NOT_SUPPORTED },
            { "resize", KIT_PARAM_BOOLEAN, 0, 1, 1, 1, kInv },
            { "fill", KIT_PARAM_COLOR, 0, 0xFFFFFF, 0, 1, kInv } },
        KIT_DEPTH_ALL, RotateShape, &kRotateModel },
    { "resize", "Change the size", 3,
        { { "width", KIT_PARAM_INTEGER, 1, kSide, 100, 1, kRange },
            { "height", KIT_PARAM_INTEGER, 1, kSide, 100, 1, kRange },
            { "resample", KIT_PARAM_BOOLEAN, 0, 1, 1, 1, kInv } },
        KIT_DEPTH_ALL, ResizeOutput, &kResizeModel },
    { "trim", "Keep a rectangle", 4,
        { { "left", KIT_PARAM_INTEGER, 0, kSide, 0, 1, kRange },
            { "top", KIT_PARAM_INTEGER, 0, kSide, 0, 1, kRange },
            { "width", KIT_PARAM_INTEGER, 1, kSide, 1, 1, kRange },
            { "height", KIT_PARAM_INTEGER, 1, kSide, 1, 1, kRange } },
        KIT_DEPTH_ALL, TrimOutput, &kTrimModel },
    { "grey", "Convert to 8-bit grey", 0, {}, KIT_DEPTH_ALL, GreyOutput, &kGreyModel },
    { "invert", "Invert the colours", 0, {}, KIT_DEPTH_ALL, SameShape, &kInvertModel },
    { "depth", "Change the bits per pixel", 2,
        { { "bits", KIT_PARAM_BITS, 1, 32, 24, 1, KIT_ERROR_BITS_PER_PIXEL },
            { "dither", KIT_PARAM_BOOLEAN, 0, 1, 1, 1, kInv } },
        KIT_DEPTH_ALL, DepthOutput, &kDepthModel },
    { "fill", "Fill with a colour", 1,
        { { "color", KIT_PARAM_COLOR, 0, 0xFFFFFF, 0xFFFFFF, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kFillModel },
    { "brightness", "Towards white or black (tenths of a percent)", 1, { Change("change", 1000) },
        KIT_DEPTH_ALL, SameShape, &kBrightnessModel },
    { "contrast", "Spread or gather the levels (tenths of a percent)", 1,
        { Change("change", 1000) }, KIT_DEPTH_ALL, SameShape, &kContrastModel },
    { "saturation", "Away from or towards grey (tenths of a percent)", 1,
        { Change("change", 1000) }, KIT_DEPTH_ALL, SameShape, &kSaturationModel },
    { "hue", "Turn the colours round the colour wheel (degrees)", 1, { Change("angle", 360) },
        KIT_DEPTH_ALL, SameShape, &kHueModel },
    { "gamma", "Gamma correction (hundredths; above 100 lightens)", 1,
        { { "gamma", KIT_PARAM_INTEGER, 10, 1000, 100, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kGammaModel },
    { "histogram contrast", "Spread or gather the levels around their mean (tenths of a percent)",
        1, { Change("change", 1000) }, KIT_DEPTH_ALL, SameShape, &kHistogramContrastModel },
    { "equalize", "Spread the grey levels evenly", 0, {}, KIT_DEPTH_ALL, SameShape,
        &kEqualizeModel },
    { "stretch", "Stretch the levels present to the full range", 0, {}, KIT_DEPTH_ALL, SameShape,
        &kStretchModel },
    { "intensity detect", "White where the grey level lies in the range, black elsewhere", 2,
        { { "lowest", KIT_PARAM_INTEGER, 0, 255, 127, 1, kInv },
            { "highest", KIT_PARAM_INTEGER, 0, 255, 255, 1, kInv } },
        KIT_DEPTH_ALL, SameShape, &kIntensityDetectModel },
    { "posterize", "Quantise each channel to a number of levels", 1,
        { { "levels", KIT_PARAM_INTEGER, 2, 64, 2, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kPosterizeModel },
    { "clear", "Set every bit to 0", 0, {}, KIT_DEPTH_ALL, SameShape, &kClearModel },
    { "auto trim", "Take away a border of the top-left pixel's colour", 1,
        { { "threshold", KIT_PARAM_INTEGER, 0, 244, 0, 1, kInv } }, KIT_DEPTH_ALL, AutoTrimShape,
        &kAutoTrimModel },
    { "shear", "Slant the picture (hundredths of a degree) onto a wider or taller canvas", 3,
        { { "angle", KIT_PARAM_INTEGER, -4500, 4500, 0, 1, kInv },
            { "horizontal", KIT_PARAM_BOOLEAN, 0, 1, 1, 1, kInv },
            { "background", KIT_PARAM_COLOR, 0, 0xFFFFFF, 0, 1, kInv } },
        KIT_DEPTH_ALL, ShearShape, &kShearModel },
    { "halftone", "A 1-bit screen of dots (type 0 print, 1 view; angle in hundredths)", 2,
        { { "type", KIT_PARAM_INTEGER, 0, 1, 1, 1, kInv },
            { "angle", KIT_PARAM_INTEGER, -36000, 36000, 0, 1, kInv } },
        KIT_DEPTH_ALL, HalftoneShape, &kHalftoneModel },
    { "solarize", "Invert the levels at or above a threshold", 1,
        { { "threshold", KIT_PARAM_INTEGER, 0, 255, 0, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kSolarizeModel },
    { "mosaic", "Tiles of their average colour", 1,
        { { "tile", KIT_PARAM_INTEGER, 2, 64, 2, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kMosaicModel },
    { "average", "Each pixel the average of its neighbourhood", 1,
        { { "size", KIT_PARAM_INTEGER, 3, 11, 3, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kAverageModel },
    { "median", "Each pixel the median of its neighbourhood", 1,
        { { "size", KIT_PARAM_INTEGER, 3, 11, 3, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kMedianModel },
    { "oil paint", "Each pixel the colour most frequent in its neighbourhood", 1,
        { { "size", KIT_PARAM_INTEGER, 3, 11, 3, 1, kInv } }, KIT_DEPTH_ALL, SameShape,
        &kOilPaintModel },
    { "unsharp mask", "Away from or towards the local average (tenths of a percent)", 1,
        { Change("change", 1000) }, KIT_DEPTH_ALL, SameShape, &kSharpenModel },
    { "emboss", "Grey relief lit from a direction", 2,
        { { "direction", KIT_PARAM_INTEGER, 0, 7, 0, 1, kInv },
            { "depth", KIT_PARAM_INTEGER, 0, 1000, 500, 1, kInv } },
        KIT_DEPTH_ALL, SameShape, &kEmbossModel },
    { "noise", "Add the same noise at every call (tenths of a percent)", 2,
        { { "range", KIT_PARAM_INTEGER, 0, 1000, 0, 1, kInv },
            { "channel", KIT_PARAM_INTEGER, 0, 3, 0, 1, kInv } },
        KIT_DEPTH_ALL, SameShape, &kNoiseModel },
};

// The declared checks of step 1; KIT_SUCCESS with the values to run in `checked`.
int CheckDeclared(
    const KitOperation& op, const KitBitmap* bitmap, const long* values, long* checked)
{
    // The bitmap comes first because the depth test below reads its fields.
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    // A depth the kit does not keep has bit 0, so it is refused even by a row that takes
    // KIT_DEPTH_ALL.
    if (!(op.Depths & KitDepthBit(bitmap->BitsPerPixel)))
        return KIT_ERROR_BITS_PER_PIXEL;
    for (int i = 0; i < op.ParameterCount; ++i) {
        const KitParameter& p = op.Parameters[i];
        long v = values ? values[i] : p.Default;
        // Whole turns go before the range test, so an angle beyond one turn is reduced rather than
        // refused.
        if (p.Type == KIT_PARAM_TURN)
            v = DropWholeTurns(v);
        if (v < p.Minimum || v > p.Maximum || (p.Step > 1 && v % p.Step != 0))
            return p.Error;
        // The reduced value is what the model's check, Prepare and Output see, not the one the
        // caller passed.
        checked[i] = v;
    }
    // The model's check is optional and comes last, so it can rely on a valid bitmap and on values
    // within their declared ranges.
    if (op.Model->Check)
        return op.Model->Check(bitmap, checked);
    return KIT_SUCCESS;
}

// A new record for the output of a kNewOutput plan, allocated.
int MakeOutput(
    const KitBitmap* in, const KitShape& shape, const OperationPlan& plan, KitBitmap* out)
{
    // A fresh header takes nothing from the input but its resolution. Halftone asks for one
    // because its 1-bit output needs its own palette, not the input's.
    if (plan.freshHeader) {
        int rc = KitInitBitmap(out, shape.Width, shape.Height, shape.BitsPerPixel);
        if (rc != KIT_SUCCESS)
            return rc;
        out->XResolution = in->XResolution;
        out->YResolution = in->YResolution;
    } else {
        *out = *in;
        // The copy above also took the input's pixel pointer. Clearing it and the allocation
        // fields leaves the input as the one holder of its buffer before new memory is attached.
        out->Data = nullptr;
        out->Allocated = FALSE;
        out->Size = 0;
        out->Width = shape.Width;
        out->Height = shape.Height;
        out->BitsPerPixel = shape.BitsPerPixel;
    }
    out->ViewPerspective = plan.perspective;
    // For outputs whose axes change places: 300 by 150 becomes 150 by 300.
    if (plan.swapResolution)
        std::swap(out->XResolution, out->YResolution);
    return KitAllocateBitmap(out, KIT_MEMORY_CONVENTIONAL);
}

std::atomic<int> g_threads { 0 }; // KitSetProcessingThreads

// Rows of a picture this large or more are worth spreading over the cores.
constexpr size_t kBandPixels = size_t(1) << 18;
// Keeps bands from becoming too thin to pay for a thread: 100 rows on 16 cores give 100 / 16 = 6
// bands, and fewer than 32 rows stay on the calling thread.
constexpr LONG kMinBandRows = 16;

// What the calling thread's status callback hears of the rows: the percent of them made,
// each time it grows, from the calling thread only (the callback is that thread's). An answer
// other than KIT_SUCCESS stops every band before its next row.
class RowProgress {
public:
    // The callback is fetched once, on the thread that builds this object. Unreported runs hold
    // null, so they neither report nor stop. At least one row is assumed so that Report cannot
    // divide by zero.
    RowProgress(bool reported, LONG rows)
        : m_status(reported ? KitGetStatusCallback() : nullptr)
        , m_rows(std::max<LONG>(rows, 1))
    {
    }
    // Relaxed order is enough here: the flag and the count carry no pixel data between threads,
    // and joining the workers is what orders their writes.
    bool Stopped() const { return m_stop.load(std::memory_order_relaxed); }
    void RowDone() { m_done.fetch_add(1, std::memory_order_relaxed); }
    // On the calling thread.
    void Report()
    {
        if (!m_status || Stopped())
            return;
        // The product is taken in 64 bits because a row count above 21474836 times 100 would
        // overflow 32. With 300 rows, 50 done gives 16 percent.
        const int percent
            = int(int64_t(m_done.load(std::memory_order_relaxed)) * 100 / int64_t(m_rows));
        if (percent == m_reported)
            return;
        m_reported = percent;
        // Once the flag is set, Report returns early, so the callback is not asked again after it
        // has refused.
        if (m_status(percent) != KIT_SUCCESS)
            m_stop.store(true, std::memory_order_relaxed);
    }
    bool Reported() const { return m_status != nullptr; }

private:
    KitStatusCallback m_status;
    LONG m_rows;
    // Starts below any real percent so that the first report, even of 0, is passed on.
    int m_reported = -1;
    std::atomic<LONG> m_done { 0 };
    std::atomic<bool> m_stop { false };
};

// Rows [0, rows) of target through the kernel (Begin called already): in bands on forks of
// the kernel when the picture is large and the kernel forks, else in order on this thread.
// With reported, the calling thread's status callback hears the progress and may stop the
// rows (false: stopped, the rows not made left as they were).
bool RunRows(RowKernel& kernel, const KitBitmap& src, KitBitmap* target, LONG rows, bool reported)
{
    RowProgress progress(reported, rows);
    // One fork for each band after the first; the calling thread works the first band with the
    // original kernel.
    std::vector<std::unique_ptr<RowKernel>> forks;
    const size_t pixels = size_t(rows) * size_t(target->Width);
    // Read once per run, so a change made meanwhile affects later runs only.
    const int asked = g_threads.load();
    // hardware_concurrency may answer 0 when the count is unknown; bands is then 0 and the rows
    // run on this thread.
    const LONG cores = asked > 0 ? LONG(asked) : LONG(std::thread::hardware_concurrency());
    const LONG bands = std::min<LONG>(cores, rows / kMinBandRows);
    if (pixels >= kBandPixels && bands > 1) {
        for (LONG i = 1; i < bands; ++i) {
            std::unique_ptr<RowKernel> fork = kernel.Fork();
            // A kernel that gives no fork cannot be split, so any forks already made are dropped
            // and the sequential path below is taken.
            if (!fork) {
                forks.clear();
                break;
            }
            // Begin was called on the original only, and a fork need not carry over what it set:
            // the copy constructor of ShearRow leaves out its line, matcher and output.
            fork->Begin(target);
            forks.push_back(std::move(fork));
        }
    }
    // Bands on other threads only count their rows; the calling thread's band reports.
    auto band = [&](RowKernel& k, LONG first, LONG last, bool reporting) {
        // The flag is tested between rows, never inside one, so each row is either made completely
        // or not started.
        for (LONG y = first; y < last && !progress.Stopped(); ++y) {
            k.Row(src, RowPtr(target, y), y);
            progress.RowDone();
            if (reporting)
                progress.Report();
        }
    };
    if (forks.empty()) {
        kernel.Band(src, 0, rows);
        band(kernel, 0, rows, true);
        return !progress.Stopped();
    }
    const LONG count = LONG(forks.size()) + 1;
    // Each band runs from rows * i / count to rows * (i + 1) / count, so one band's end is the
    // next one's start with no gap or overlap: 100 rows in 3 bands give 0..33, 33..66 and 66..100.
    // All Band calls happen here, before any worker starts.
    kernel.Band(src, 0, LONG(int64_t(rows) / count));
    for (LONG i = 1; i < count; ++i)
        forks[size_t(i - 1)]->Band(
            src, LONG(int64_t(rows) * i / count), LONG(int64_t(rows) * (i + 1) / count));
    std::vector<std::thread> workers;
    std::vector<LONG> leftOver; // bands no thread could be started for
    std::mutex lock;
    std::condition_variable ended;
    LONG running = 0;
    for (LONG i = 1; i < count; ++i) {
        const LONG first = LONG(int64_t(rows) * i / count),
                   last = LONG(int64_t(rows) * (i + 1) / count);
        try {
            // The loop's values are captured by copy because they change or end before the worker
            // does; everything else is captured by reference and must outlive the join below.
            workers.emplace_back([&, i, first, last] {
                band(*forks[size_t(i - 1)], first, last, false);
                std::lock_guard guard(lock);
                --running;
                ended.notify_one();
            });
            // A quick worker may count itself out before this line counts it in, leaving running
            // at -1 for a moment. That does no harm, as the count is first tested after the loop,
            // when every start has been added.
            std::lock_guard guard(lock);
            ++running;
        } catch (...) {
            // Failing to start a thread does not fail the operation; the band is kept for the
            // calling thread.
            leftOver.push_back(i);
        }
    }
    band(kernel, 0, LONG(int64_t(rows) / count), true);
    // The other bands' rows go on being reported until the last of them ends.
    if (progress.Reported()) {
        std::unique_lock guard(lock);
        while (running > 0) {
            // The timeout lets progress be reported while long bands are still running, not just
            // when one ends.
            ended.wait_for(guard, std::chrono::milliseconds(20));
            // The lock is released around the callback so that a slow one does not hold up workers
            // that are finishing.
            guard.unlock();
            progress.Report();
            guard.lock();
        }
    }
    // Needed even when running is 0: a worker may still be leaving its last lines, which use lock
    // and ended, and destroying a joinable thread would end the process.
    for (std::thread& w : workers)
        w.join();
    // These run on the calling thread, so they may report. After a stop, band returns before
    // making a row.
    for (LONG i : leftOver)
        band(*forks[size_t(i - 1)], LONG(int64_t(rows) * i / count),
            LONG(int64_t(rows) * (i + 1) / count), true);
    // Forks are merged in band order, from top to bottom, once no thread is using them, and this
    // happens after a stop as well.
    for (std::unique_ptr<RowKernel>& fork : forks)
        kernel.Join(*fork);
    return !progress.Stopped();
}

} // namespace

int RunIntoNewOutput(
    const KitBitmap* src, const KitShape& shape, OperationPlan& plan, KitBitmap* out)
{
    int rc = MakeOutput(src, shape, plan, out);
    if (rc != KIT_SUCCESS)
        return rc;
    // Begin follows MakeOutput because kernels take the width, depth and palette from the target.
    plan.kernel->Begin(out);
    // A negative plan.rows means every row of the target; otherwise the plan sets the count
    // itself.
    if (!RunRows(*plan.kernel, *src, out, plan.rows < 0 ? out->Height : plan.rows, true)) {
        // The source has only been read, so dropping the half-made output leaves the caller's
        // picture as it was.
        KitFreeBitmap(out);
        return KIT_ERROR_USER_ABORT;
    }
    return KIT_SUCCESS;
}

int RunInPlace(OperationPlan& plan, KitBitmap* bitmap)
{
    plan.kernel->Begin(bitmap);
    // Source and target are the same bitmap, so a kernel that looks at a row already made sees its
    // new contents, and rows of other bands may be changing at the same time.
    if (!RunRows(*plan.kernel, *bitmap, bitmap, plan.rows < 0 ? bitmap->Height : plan.rows, true))
        return KIT_ERROR_USER_ABORT;
    return KIT_SUCCESS;
}

void ReadRows(RowKernel& kernel, const KitBitmap& src)
{
    // The kernel is handed each row as a writable one, as every kernel is, and leaves it be.
    KitBitmap* rows = const_cast<KitBitmap*>(&src);
    kernel.Begin(rows);
    // Unreported, so no callback can stop the rows and the answer needs no test. On a large
    // picture the kernel is still forked, and what the forks gathered comes back through Join.
    RunRows(kernel, src, rows, src.Height, false);
}

int ApplyOperation(const KitOperation& op, KitBitmap* bitmap, const long* values)
{
    // Sized for the largest declared row; entries past the operation's own count stay 0.
    long v[KIT_MAX_OPERATION_PARAMETERS] = {};
    int rc = CheckDeclared(op, bitmap, values, v);
    if (rc != KIT_SUCCESS)
        return rc;
    OperationPlan plan;
    rc = op.Model->Prepare(bitmap, v, &plan);
    if (rc != KIT_SUCCESS)
        return rc;
    switch (plan.kind) {
    // The kind a plan has when Prepare leaves it alone, as shear does for an angle of 0: success
    // with the bitmap unchanged.
    case OperationPlan::kDone:
        return KIT_SUCCESS;
    case OperationPlan::kComposite:
        return plan.composite(bitmap, v);
    case OperationPlan::kInPlace: {
        return RunInPlace(plan, bitmap);
    }
    case OperationPlan::kNewOutput: {
        KitBitmap out;
        // The shape is worked out while the bitmap is still the untouched input, from the same
        // checked values the kernel was prepared with.
        rc = RunIntoNewOutput(bitmap, op.Output(bitmap, v), plan, &out);
        if (rc != KIT_SUCCESS)
            return rc;
        // The old pixels are released only after the new picture is complete. The assignment then
        // hands the buffer of out to the caller's record, so out must not be freed here.
        KitFreeBitmap(bitmap);
        *bitmap = out;
        return KIT_SUCCESS;
    }
    }
    return KIT_FAILURE;
}

const KitOperation& OperationNamed(const char* name)
{
    // For names written in the kit's own code, which must be in the table. Its callers in
    // kit_reshape.cpp keep the result in a static, so the search runs once for each.
    const KitOperation* op = KitFindOperation(name);
    GLIMMORA_ASSERT(op != nullptr);
    return *op;
}

} // namespace glimmora::kit

using namespace glimmora::kit;

DWORD KitDepthBit(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return KIT_DEPTH_1;
    case 4:
        return KIT_DEPTH_4;
    case 8:
        return KIT_DEPTH_8;
    case 16:
        return KIT_DEPTH_16;
    case 24:
        return KIT_DEPTH_24;
    case 32:
        return KIT_DEPTH_32;
    default:
        return 0;
    }
}

const KitOperation* KitOperations(size_t* count)
{
    if (count)
        *count = sizeof(kOperations) / sizeof(kOperations[0]);
    return kOperations;
}

const KitOperation* KitFindOperation(const char* name)
{
    if (!name)
        return nullptr;
    // An exact, case-sensitive match: "Flip" does not find "flip".
    for (const KitOperation& op : kOperations)
        if (std::strcmp(op.Name, name) == 0)
            return &op;
    return nullptr;
}

int KitApplyOperation(const KitOperation* operation, KitBitmap* bitmap, const long* values)
{
    // The runner uses Model without testing it, so a row with none is refused here.
    if (!operation || !operation->Model)
        return KIT_ERROR_INV_PARAMETER;
    return ApplyOperation(*operation, bitmap, values);
}

int KitRunOperation(const char* name, KitBitmap* bitmap, const long* values, int valueCount)
{
    const KitOperation* op = KitFindOperation(name);
    // With null values the defaults are used, and valueCount is not looked at.
    if (!op || (values && valueCount != op->ParameterCount))
        return KIT_ERROR_INV_PARAMETER;
    if (!IsValidBitmap(bitmap))
        return KIT_ERROR_INV_BITMAP;
    // The registry answers every refused value alike, before the operation's own checks.
    for (int i = 0; values && i < op->ParameterCount; ++i) {
        const KitParameter& p = op->Parameters[i];
        // Values are tested as passed, before whole turns are dropped: an angle of 45000 for
        // rotate is refused here, while KitApplyOperation would reduce it to 9000 and accept it.
        // The depth is tested later, so a bad value is reported ahead of a depth the operation
        // does not take.
        if (values[i] < p.Minimum || values[i] > p.Maximum || (p.Step > 1 && values[i] % p.Step))
            return KIT_ERROR_INV_PARAMETER;
    }
    return ApplyOperation(*op, bitmap, values);
}

int KitSetProcessingThreads(int count)
{
    // A negative count is stored as 0, the machine's cores. The exchange is a single atomic step,
    // so the caller gets exactly the setting it replaced and can put it back.
    return g_threads.exchange(std::max(count, 0));
}
