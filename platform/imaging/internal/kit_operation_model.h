// platform/imaging/internal/kit_operation_model.h
//
// How an operation of the table (kit_operations.h) does its work. Every operation runs the
// same steps in ApplyOperation (kit_operations.cpp):
//
//   1. the declared checks: a valid bitmap, an accepted depth, each value within its range
//      and step (KitParameter::Error otherwise), then the model's Check for what depends on
//      the bitmap as well (a rectangle inside the picture);
//   2. Prepare: settles the special cases (nothing to do, made of other operations) and
//      hands back a row kernel with its tables built; it touches no pixel;
//   3. the runner sizes the output from KitOperation::Output (unless the kernel works in
//      place), calls Begin once, then Row for every output row, and puts the output in the
//      bitmap's place. A large picture's rows run in bands on the machine's cores when the
//      kernel can be forked (RowKernel::Fork), each band on a kernel of its own.
//
// A kernel's Row is a plain loop over the row's samples with its tables built beforehand;
// the depth (and byte order) switch sits in Prepare and picks a template instantiation.
// Kernels keep their own scratch rows; a plan owns its kernel, so every return frees it.
#pragma once

#include "platform/imaging/internal/kit_internal.h"
#include "platform/imaging/kit_operations.h"

#include <memory>

namespace glimmora::kit {

class RowKernel {
public:
    virtual ~RowKernel() = default;
    // Once before the rows, with the record rows are written to (in place: the bitmap).
    virtual void Begin(KitBitmap*) { }
    // After Begin, before any kernel's rows run: this kernel will make rows [first, last),
    // in order. Every kernel of the operation hears of its band while the picture is still
    // whole, so an in-place kernel that reads neighbouring rows keeps here the originals of
    // those outside its band (another band's kernel may change them first).
    virtual void Band(const KitBitmap&, LONG /*first*/, LONG /*last*/) { }
    // In place: `row` is picture row y of src, changed where it lies. Otherwise `row` is
    // output row y, made from src's picture rows.
    virtual void Row(const KitBitmap& src, BYTE* row, LONG y) = 0;
    // A kernel for another band of rows, run on another thread beside this one (its Begin is
    // called before its rows). Kernels whose rows depend only on their tables and the source
    // answer a copy that shares the read-only data; null (the default) keeps every row on this
    // kernel, in order.
    virtual std::unique_ptr<RowKernel> Fork() const { return nullptr; }
    // After every band has run, once for each fork: what the fork gathered from its rows (a
    // count, a sum) added to this kernel's. Kernels that only write have nothing to add.
    virtual void Join(RowKernel& /*fork*/) { }
};

// Fork() of a kernel that is its own copy.
template <class Kernel> std::unique_ptr<RowKernel> CopyOf(const Kernel& kernel)
{
    return std::make_unique<Kernel>(kernel);
}

struct OperationPlan {
    enum Kind {
        kDone, // nothing to do: the bitmap is already the result
        kInPlace, // the kernel changes the bitmap's rows where they lie
        kNewOutput, // the kernel writes a new picture sized by Output
        kComposite, // made of other operations: `composite` runs them
    };
    Kind kind = kDone;
    std::unique_ptr<RowKernel> kernel;
    LONG rows = -1; // rows to run, -1: every row of the output
    // kNewOutput: the new record's header apart from its size and depth (defaults: the
    // input's, top-left perspective).
    bool freshHeader = false; // start from a new record (KitInitBitmap) instead of the input's
    int perspective = KIT_VIEW_TOP_LEFT;
    bool swapResolution = false;
    // kComposite
    int (*composite)(KitBitmap* bitmap, const long* values) = nullptr;
};

} // namespace glimmora::kit

// The public header names this type; what it holds is the kit's own.
struct KitOperationModel {
    // Checks that depend on the bitmap as well as the values (KIT_SUCCESS: accepted); null
    // for none.
    int (*Check)(const KitBitmap* bitmap, const long* values);
    int (*Prepare)(const KitBitmap* bitmap, const long* values, glimmora::kit::OperationPlan* plan);
};

namespace glimmora::kit {

// Runs one operation of the table by its row (the kit's own functions call this).
int ApplyOperation(const KitOperation& operation, KitBitmap* bitmap, const long* values);
// The same for an operation of one value.
inline int ApplyOneValueOperation(const KitOperation& operation, KitBitmap* bitmap, long value)
{
    const long values[] = { value };
    return ApplyOperation(operation, bitmap, values);
}
// Step 3 of a kNewOutput plan on its own: a new record of the given shape in *out, made row
// by row from src (which stays as it was). For work whose output goes to another record.
int RunIntoNewOutput(
    const KitBitmap* src, const KitShape& shape, OperationPlan& plan, KitBitmap* out);
// Step 3 of a kInPlace plan on its own, progress reported and stopped as an operation's.
int RunInPlace(OperationPlan& plan, KitBitmap* bitmap);
// Runs a kernel that reads and never writes over every picture row of src, in bands on the
// machine's cores like an operation's rows; the forks are joined back into kernel after.
void ReadRows(RowKernel& kernel, const KitBitmap& src);
// The table row of the given name; the name must be in the table.
const KitOperation& OperationNamed(const char* name);

// Turns a value of a KIT_PARAM_TURN parameter into the same angle within one turn.
inline long DropWholeTurns(long hundredths)
{
    return hundredths % 36000;
}

// The output of operations that keep the input's size and depth.
KitShape SameShape(const KitBitmap* input, const long* values);

// The models, one per operation family file.
extern const KitOperationModel kFlipModel;
extern const KitOperationModel kMirrorModel;
extern const KitOperationModel kRotateModel;
extern const KitOperationModel kResizeModel;
extern const KitOperationModel kTrimModel;
extern const KitOperationModel kGreyModel;
extern const KitOperationModel kInvertModel;
extern const KitOperationModel kDepthModel;
extern const KitOperationModel kFillModel;
extern const KitOperationModel kBrightnessModel;
extern const KitOperationModel kContrastModel;
extern const KitOperationModel kSaturationModel;
extern const KitOperationModel kHueModel;
extern const KitOperationModel kGammaModel;
extern const KitOperationModel kHistogramContrastModel;
extern const KitOperationModel kEqualizeModel;
extern const KitOperationModel kStretchModel;
extern const KitOperationModel kIntensityDetectModel;
extern const KitOperationModel kPosterizeModel;
extern const KitOperationModel kClearModel;
extern const KitOperationModel kAutoTrimModel;
extern const KitOperationModel kShearModel;
extern const KitOperationModel kHalftoneModel;
extern const KitOperationModel kSolarizeModel;
extern const KitOperationModel kMosaicModel;
extern const KitOperationModel kAverageModel;
extern const KitOperationModel kMedianModel;
extern const KitOperationModel kOilPaintModel;
extern const KitOperationModel kSharpenModel;
extern const KitOperationModel kEmbossModel;
extern const KitOperationModel kNoiseModel;
// The output of a rotation (kit_geometry.cpp).
KitShape RotateShape(const KitBitmap* input, const long* values);
// The outputs of the reshaping operations (kit_reshape.cpp).
KitShape AutoTrimShape(const KitBitmap* input, const long* values);
KitShape ShearShape(const KitBitmap* input, const long* values);
KitShape HalftoneShape(const KitBitmap* input, const long* values);

} // namespace glimmora::kit
