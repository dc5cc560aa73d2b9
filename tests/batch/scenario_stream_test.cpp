// tests/batch/scenario_stream_test.cpp
//
// The scenario's stream form byte for byte, older step blocks read with later fields left
// at their defaults, the page order rules, and what a stream with an unknown step id gives.
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/resize_params_form.h"
#include "batch/scenario.h"
#include "batch_test_util.h"

#include <gtest/gtest.h>

using namespace batch_test;

namespace {

// The pointer comes back raw. The tests either pass it to a scenario's list and never release it
// themselves, or adopt it in a ComPtr. A factory failure is recorded but does not end the test, so
// the caller would then get null.
IScenarioFunction* Make(DWORD id)
{
    IScenarioFunction* f = nullptr;
    EXPECT_EQ(CreateScenarioFunction(&f, id), S_OK);
    return f;
}

// Walks the page order with the scenario's own cursor until NextOrdered gives null. The reset
// before the loop makes the result independent of an earlier partial walk, and the one after it
// lets the caller's next NextOrdered start at the first step again.
std::vector<DWORD> OrderedIds(CScenario& s)
{
    std::vector<DWORD> ids;
    s.ResetOrdered();
    while (IScenarioFunction* f = s.NextOrdered())
        ids.push_back(f->GetId());
    s.ResetOrdered();
    return ids;
}

} // namespace

TEST(ScenarioStream, GeneralAloneIsWrittenExactly)
{
    CScenario s;
    s.AddToEveryImage(Make(kFuncGeneral));
    auto stream = batch_test::NewMemoryStream();
    ASSERT_TRUE(s.WriteToStream(stream.Get()));
    // The expected bytes are put together by hand: stream version, count of the every-image list,
    // each id followed by its block, the all-images list in the same way, one more dword, then the
    // page order.
    std::vector<unsigned char> want;
    PutDword(want, 0x10009);
    PutDword(want, 1);
    PutDword(want, 16011);
    PutDword(want, 0x10009); // the General block: version, include subfolders
    PutDword(want, 0);
    // No step runs for all images, so this zero is that list's count. The next zero is the dword
    // that stands between the lists and the page order.
    PutDword(want, 0);
    PutDword(want, 0);
    want.push_back(1); // page order: a 16-bit count and the ids
    want.push_back(0);
    PutDword(want, 16011);
    EXPECT_EQ(StreamBytes(stream.Get()), want);
}

TEST(ScenarioStream, StepBlocksFollowTheirIdsAndReadBack)
{
    CScenario s;
    s.AddToEveryImage(Make(kFuncGeneral));
    // The cast is unchecked and rests on the factory making this class for this id. Changing the
    // id here means changing the class with it.
    auto* dest = static_cast<CDestFolderFunction*>(Make(kFuncDestFolder));
    dest->destFolder = "/out";
    dest->existingFiles = 2;
    dest->retainFolderStructure = 1;
    s.AddToEveryImage(dest);
    auto* ops = static_cast<CFileOperationsFunction*>(Make(kFuncFileOperations));
    ops->operation = 1;
    s.AddToAllImages(ops);
    auto stream = batch_test::NewMemoryStream();
    ASSERT_TRUE(s.WriteToStream(stream.Get()));

    std::vector<unsigned char> want;
    PutDword(want, 0x10009);
    PutDword(want, 2);
    PutDword(want, 16011);
    PutDword(want, 0x10009);
    PutDword(want, 0);
    PutDword(want, 16000);
    PutDword(want, 0x10009);
    // The block's field order differs from the assignments above: existingFiles (2) comes first,
    // then the folder, then retainFolderStructure (1). The last is the field an older block lacks.
    PutDword(want, 2);
    PutString(want, "/out");
    PutDword(want, 1);
    // The all-images list starts here with its own count of 1. Its step's block is the version and
    // the operation, and the zero after that already belongs to the scenario.
    PutDword(want, 1);
    PutDword(want, 16012);
    PutDword(want, 0x10009);
    PutDword(want, 1);
    PutDword(want, 0);
    // The 16-bit count has its low byte first, so 3, 0 means three ids. One page order covers both
    // lists: two steps for every image and one for all images, in the order they were added.
    want.push_back(3);
    want.push_back(0);
    PutDword(want, 16011);
    PutDword(want, 16000);
    PutDword(want, 16012);
    EXPECT_EQ(StreamBytes(stream.Get()), want);

    // Reads the hand-made bytes, not the stream just written, so the reader is held to the format
    // itself. A mistake made alike in writing and reading would otherwise cancel out.
    CScenario back;
    auto again = StreamOver(want);
    ASSERT_TRUE(back.ReadFromStream(again.Get()));
    // This has to be an ASSERT: the next line indexes element 1, which a shorter list would not
    // have.
    ASSERT_EQ(back.GetList(CScenario::kEveryImage).size(), 2u);
    auto* readDest = static_cast<CDestFolderFunction*>(back.GetList(CScenario::kEveryImage)[1]);
    EXPECT_EQ(CString("/out"), readDest->destFolder);
    EXPECT_EQ(readDest->existingFiles, 2u);
    EXPECT_EQ(readDest->retainFolderStructure, 1u);
    EXPECT_EQ(
        static_cast<CFileOperationsFunction*>(back.GetList(CScenario::kAllImages)[0])->operation,
        1u);
    EXPECT_EQ(OrderedIds(back), (std::vector<DWORD> { 16011, 16000, 16012 }));
}

// Blocks written by older versions lack their later fields: those keep the defaults and the
// next step's id is read right after the shorter block.
TEST(ScenarioStream, OlderBlocksLeaveLaterFieldsAtTheirDefaults)
{
    // One step as an older version stored it: its id, the version at the head of its block, and
    // only the fields that version wrote.
    struct Row {
        DWORD id;
        DWORD version;
        std::vector<unsigned char> fields;
    };
    // At 0x10004 a destination block ends after existingFiles and the folder. With nothing stored
    // for retainFolderStructure, it must come back as 0.
    std::vector<unsigned char> destFields;
    PutDword(destFields, 1);
    PutString(destFields, "/old");
    // The extension comes first, then the save options with a version dword of their own, which
    // may be newer than the block's 0x10006. The 75 is what must arrive in m_format.
    std::vector<unsigned char> saveFields;
    PutString(saveFields, "png");
    PutDword(saveFields, 0x10009);
    PutDword(saveFields, 75);
    PutDword(saveFields, 24);
    PutDword(saveFields, 0);
    PutDword(saveFields, 0);
    const Row rows[] = {
        { kFuncGeneral, 0x10004, {} },
        { kFuncDestFolder, 0x10004, destFields },
        { kFuncSaveFormat, 0x10006, saveFields },
    };
    for (const Row& row : rows) {
        std::vector<unsigned char> bytes;
        PutDword(bytes, 0x10009);
        // Two steps: the row's short block and a step that follows it as a marker.
        PutDword(bytes, 2);
        PutDword(bytes, row.id);
        PutDword(bytes, row.version);
        bytes.insert(bytes.end(), row.fields.begin(), row.fields.end());
        PutDword(bytes, kFuncTakeInitialFile); // must start right after the short block
        PutDword(bytes, 0x10009);
        PutDword(bytes, 0);
        PutDword(bytes, 0);
        // The page order is stored as empty. The checks below use the list, which is filled
        // whether or not the order names its steps.
        bytes.push_back(0);
        bytes.push_back(0);
        CScenario s;
        auto stream = StreamOver(bytes);
        ASSERT_TRUE(s.ReadFromStream(stream.Get())) << row.id;
        const auto& list = s.GetList(CScenario::kEveryImage);
        // At least two, not exactly two, because reading can append a General step when the stream
        // holds none, as the tests with an empty and an unknown-id stream show.
        ASSERT_GE(list.size(), 2u) << row.id;
        // Shows that the reader stopped at the right byte. Had it taken one dword too many from
        // the General row, 16013 would have become includeSubfolders and 0x10009 would have been
        // read as the next id.
        EXPECT_EQ(list[1]->GetId(), kFuncTakeInitialFile) << row.id;
        IScenarioFunction* f = list[0];
        if (row.id == kFuncGeneral)
            EXPECT_EQ(static_cast<CGeneralFunction*>(f)->includeSubfolders, 0u);
        if (row.id == kFuncDestFolder) {
            auto* d = static_cast<CDestFolderFunction*>(f);
            EXPECT_EQ(CString("/old"), d->destFolder);
            EXPECT_EQ(d->retainFolderStructure, 0u);
        }
        if (row.id == kFuncSaveFormat) {
            auto* d = static_cast<CSaveFormatFunction*>(f);
            EXPECT_EQ(CString("png"), d->extension);
            EXPECT_EQ(d->saveOptions.m_format, 75u);
            EXPECT_EQ(d->saveMultiPage, 0u);
        }
    }
}

TEST(ScenarioStream, PageOrderGetsGeneralFirstAndKeepsDuplicatesInOrder)
{
    CScenario s;
    auto* first = static_cast<COutputNameFunction*>(Make(kFuncOutputName));
    first->rule.prefix = "a_";
    auto* second = static_cast<COutputNameFunction*>(Make(kFuncOutputName));
    second->rule.prefix = "b_";
    s.AddToEveryImage(first);
    s.AddToEveryImage(second);
    // General goes in last, so the page order can only start with it if the scenario moves it
    // there.
    s.AddToEveryImage(Make(kFuncGeneral));
    auto stream = batch_test::NewMemoryStream();
    ASSERT_TRUE(s.WriteToStream(stream.Get()));
    EXPECT_EQ(OrderedIds(s).front(), kFuncGeneral);

    CScenario back;
    LARGE_INTEGER zero {};
    // Writing left the position at the end of the stream. Without this rewind the read would start
    // past the data.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_TRUE(back.ReadFromStream(stream.Get()));
    // Both output name steps have the id 16010, so the ids cannot show whether they changed
    // places. The prefixes checked below can.
    EXPECT_EQ(OrderedIds(back), (std::vector<DWORD> { 16011, 16010, 16010 }));
    back.ResetOrdered();
    // Passes over General, so the next two calls give the two output name steps.
    back.NextOrdered();
    EXPECT_EQ(CString("a_"), static_cast<COutputNameFunction*>(back.NextOrdered())->rule.prefix);
    EXPECT_EQ(CString("b_"), static_cast<COutputNameFunction*>(back.NextOrdered())->rule.prefix);
}

TEST(ScenarioStream, EmptyPageOrderStaysEmpty)
{
    std::vector<unsigned char> bytes;
    // The smallest complete stream: version, two empty lists, the zero dword and a page order
    // count of 0, 18 bytes in all.
    PutDword(bytes, 0x10009);
    PutDword(bytes, 0);
    PutDword(bytes, 0);
    PutDword(bytes, 0);
    bytes.push_back(0);
    bytes.push_back(0);
    CScenario s;
    auto stream = StreamOver(bytes);
    ASSERT_TRUE(s.ReadFromStream(stream.Get()));
    // A General step is added to list 1; the page order stays as stored.
    ASSERT_EQ(s.GetList(CScenario::kEveryImage).size(), 1u);
    EXPECT_EQ(s.GetList(CScenario::kEveryImage)[0]->GetId(), kFuncGeneral);
    EXPECT_TRUE(OrderedIds(s).empty());
}

// An id no step answers to cannot be skipped (its block has no length): the read stops there,
// reports the id, keeps what came before, and still leaves a usable scenario.
TEST(ScenarioStream, UnknownIdIsReportedAndTheReadStopsThere)
{
    std::vector<unsigned char> bytes;
    PutDword(bytes, 0x10009);
    // The count promises three steps, but the read gives up at the second.
    PutDword(bytes, 3);
    PutDword(bytes, kFuncTakeInitialFile);
    PutDword(bytes, 0x10009);
    PutDword(bytes, 16005);
    PutDword(bytes, 0x10009);
    // A valid step behind the unknown one. It must not turn up in the list, because where the
    // unknown block ends cannot be known.
    PutDword(bytes, kFuncTakeInitialFile);
    PutDword(bytes, 0x10009);
    CScenario s;
    auto stream = StreamOver(bytes);
    // FALSE does not mean an empty scenario: a caller that goes on after a failed read still has
    // the steps checked below.
    EXPECT_FALSE(s.ReadFromStream(stream.Get()));
    EXPECT_EQ(s.GetUnknownIds(), (std::vector<DWORD> { 16005 }));
    const auto& list = s.GetList(CScenario::kEveryImage);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetId(), kFuncTakeInitialFile);
    EXPECT_EQ(list[1]->GetId(), kFuncGeneral);
    // The read never got as far as a page order, yet there is one: General first, although it
    // stands last in the list, then the step that was read.
    EXPECT_EQ(OrderedIds(s), (std::vector<DWORD> { 16011, 16013 }));
}

TEST(ScenarioStream, ImageFunctionIdsWithoutAFunctionStillGiveASteps)
{
    ComPtr<IScenarioFunction> f;
    // 15999 gets a step object even though no function stands behind it. Success from the factory
    // therefore does not promise that GetInfo has anything to tell or that CopyTo works.
    ASSERT_EQ(CreateScenarioFunction(f.GetAddressOf(), 15999), S_OK);
    ASSERT_NE(f.Get(), nullptr);
    // A non-null marker that is never dereferenced. It shows that GetInfo really writes null while
    // returning S_OK, so callers must test the pointer as well as the result.
    ScenarioFunctionInfo* info = reinterpret_cast<ScenarioFunctionInfo*>(1);
    EXPECT_EQ(f->GetInfo(&info), S_OK);
    EXPECT_EQ(info, nullptr);
    ComPtr<IScenarioFunction> copy;
    EXPECT_EQ(f->CopyTo(copy.GetAddressOf()), E_FAIL);
    f.Reset();
    IScenarioFunction* unknown = reinterpret_cast<IScenarioFunction*>(1); // must be cleared
    EXPECT_EQ(CreateScenarioFunction(&unknown, 16005), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(unknown, nullptr);
    // The id is a good one here, so the error can only come from the missing output pointer.
    EXPECT_EQ(CreateScenarioFunction(nullptr, 16000), E_INVALIDARG);
}

TEST(ScenarioStream, ClearKeepsOnlyGeneralWhenAsked)
{
    CScenario s;
    s.AddToEveryImage(Make(kFuncGeneral));
    s.AddToEveryImage(Make(kFuncDestFolder));
    s.AddToAllImages(Make(kFuncFileOperations));
    // FALSE keeps the General step in its list but empties the page order, so afterwards the list
    // holds a step that a walk with NextOrdered does not reach.
    s.Clear(FALSE);
    ASSERT_EQ(s.GetList(CScenario::kEveryImage).size(), 1u);
    EXPECT_EQ(s.GetList(CScenario::kEveryImage)[0]->GetId(), kFuncGeneral);
    EXPECT_FALSE(s.HasAllImages());
    EXPECT_TRUE(OrderedIds(s).empty());
    // Clear keeps a General step but does not make one: a scenario without it ends up empty,
    // unlike one that has just been read from a stream.
    CScenario t;
    t.AddToEveryImage(Make(kFuncDestFolder));
    t.Clear(FALSE);
    EXPECT_TRUE(t.GetList(CScenario::kEveryImage).empty());
}

TEST(ScenarioStream, CopyToMakesAnIndependentStepWithTheSettings)
{
    // Adopt takes over the reference Make returned, so the step is released with this pointer.
    const auto made = ComPtr<IScenarioFunction>::Adopt(Make(kFuncDestFolder));
    auto* dest = static_cast<CDestFolderFunction*>(made.Get());
    dest->destFolder = "/x";
    ComPtr<IScenarioFunction> copy;
    ASSERT_EQ(dest->CopyTo(copy.GetAddressOf()), S_OK);
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(CString("/x"), static_cast<CDestFolderFunction*>(copy.Get())->destFolder);
    // Changes the source after copying. A copy that shared its settings would now show "/y".
    dest->destFolder = "/y";
    EXPECT_EQ(CString("/x"), static_cast<CDestFolderFunction*>(copy.Get())->destFolder);
    EXPECT_EQ(dest->CopyTo(nullptr), E_FAIL);
    ScenarioFunctionInfo* info = nullptr;
    ASSERT_EQ(dest->GetInfo(&info), S_OK);
    EXPECT_STREQ(info->name, "Destination folder");
    // GetInfo hands over an allocated structure, and the caller has to delete it.
    delete info;
    EXPECT_EQ(dest->GetInfo(nullptr), E_FAIL);
}

TEST(ResizeParamsForm, SixtyBytesWidthBeforeHeightAndUnstoredFieldsKept)
{
    ResizeParams params;
    params.width = 640;
    params.height = 480;
    auto stream = batch_test::NewMemoryStream();
    ASSERT_TRUE(RunStreamArchive(
        stream.Get(), TRUE, [&](CArchive& ar) { SerializeResizeParams(ar, params); }));
    const auto bytes = StreamBytes(stream.Get());
    ASSERT_EQ(bytes.size(), 60u);
    // Width is at offset 8 and height at offset 12, low byte first: 640 is 0x80 and 0x02, 480 is
    // 0xE0 and 0x01. Swapping the two in the form would still give 60 bytes, so the size check
    // alone would miss it.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 640);
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 480);

    ResizeParams back;
    // Neither field has a place in the 60 bytes. They are set before reading to show that the read
    // leaves them alone and does not reset them.
    back.litHorizontal = 123;
    back.frameKeepsSize = 1;
    auto again = StreamOver(bytes);
    ASSERT_TRUE(RunStreamArchive(
        again.Get(), FALSE, [&](CArchive& ar) { SerializeResizeParams(ar, back); }));
    EXPECT_EQ(back.width, 640u);
    EXPECT_EQ(back.height, 480u);
    EXPECT_EQ(back.litHorizontal, 123);
    EXPECT_EQ(back.frameKeepsSize, 1u);

    RotateFlipOptions rotate { 3, TRUE, TRUE };
    ClearRotateFlipOptions(rotate);
    EXPECT_EQ(rotate.rotation, 0);
    EXPECT_FALSE(rotate.flip);
    EXPECT_FALSE(rotate.mirror);
}

TEST(ParamBag, KindsReplaceEachOtherAndMissingKeysLeaveOutputs)
{
    BagHolder holder;
    CParamBag* bag = holder.bag;
    DWORD value = 7;
    // A missing key gives S_FALSE, which SUCCEEDED accepts, while a key of another kind gives
    // E_FAIL. Callers that must know whether a value arrived have to compare with S_OK.
    EXPECT_EQ(bag->GetDword("k", &value), S_FALSE);
    EXPECT_EQ(value, 7u);
    bag->PutDword("k", 5);
    // A marker to show that a failed GetString leaves the output untouched. It is not memory to
    // free, so delete[] comes only after the call that succeeds.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(bag->GetString("k", &text), E_FAIL);
    EXPECT_EQ(text, reinterpret_cast<char*>(1));
    bag->PutString("k", "s");
    EXPECT_EQ(bag->GetDword("k", &value), E_FAIL);
    EXPECT_EQ(bag->GetString("k", &text), S_OK);
    EXPECT_STREQ(text, "s");
    // This overload gives the caller a new array to free with delete[]. The CString overload used
    // below leaves nothing to free.
    delete[] text;
    // Putting a null string neither removes the key nor empties it: "s" is still there afterwards.
    bag->PutString("k", nullptr);
    CString kept;
    EXPECT_EQ(bag->GetString("k", kept), S_OK);
    EXPECT_EQ(CString("s"), kept);
    bag->Remove("k");
    bag->Remove("missing");
    EXPECT_FALSE(bag->HasKey("k"));
}
