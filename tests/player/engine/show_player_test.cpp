// tests/player/engine/show_player_test.cpp
//
// The show player over packages written by the slideshow export's writer, with a fake view
// (which finishes each load when the test says so), a fake frame (timer, beeps, closing,
// errors) and a fake sound side. Navigation is a table of scripts: each row plays a show
// with its options and checks the slide on screen, the beeps, pausing and closing after
// every step. Then the waiting rule of spoken annotations, random passes, caption tokens,
// the pictures read from the package, the openings that fail, and the mute switch.
#include "player/engine/show_player.h"

#include "player/engine/player_helpers.h"
#include "player/engine/player_settings.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include "show/show_password.h"
#include "slideshow/export/show_export_options.h"
#include "slideshow/export/show_package.h"

#include "tests/support/temp_home.h"

#include "player/engine/image_decoders.h"

#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

using glimmora::test::HomePath;

namespace {

// Plays small packages, written on the spot, through a CShowPlayer whose view, frame and sound
// side are fakes held by the fixture. WriteShow stamps its packages with this creation time and
// Remember saves options under the same one, so a test's options must be saved before OpenShow to
// count. The player asks the fake view for a slide, Finish reports that load as ready and then as
// shown, and the tests then look at the slide, the timer, the beeps and the errors. Some tests
// leave Finish out to look at a load that is still under way.
constexpr ULONGLONG kCreated = 0x01C7648B00000000ull;

// A small JPEG the imaging kit writes.
std::vector<BYTE> Jpeg(LONG width, LONG height)
{
    KitBitmap b {};
    // The pixels are not filled in, since the tests look only at the size of the decoded picture.
    KitCreateBitmap(
        &b, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    BYTE* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(KitSaveMemory(&data, &size, &b, KIT_FMT_JFIF, 24, 0, nullptr), KIT_SUCCESS);
    // Copied out before the kit's own buffer is given back below, so the vector does not depend on
    // it.
    std::vector<BYTE> bytes(data, data + size);
    KitFreeMemory(data);
    KitFreeBitmap(&b);
    return bytes;
}

// Writes a package with slides p0.jpg, p1.jpg and so on, and returns its path. The slides can be
// told apart by content: image n is 10 + n bytes of the letter 'a' + n, so slide 2 holds twelve
// times 'c'. Only slide 1 has a sound and only slide 2 lacks a thumbnail. With 0 slides the
// package is still begun and closed, but holds no pictures. A password block, when given, goes
// into the general settings.
std::string WriteShow(const std::string& name, int slides, const BYTE* password = nullptr)
{
    const std::string path = HomePath(name);
    ShowPackageSettings settings;
    settings.storageMode = kStoreInPackage;
    settings.titleText = "Harbour";
    settings.createdTime = kCreated;
    settings.includeThumbnails = TRUE;
    CSlideShowProfile profile(FALSE);
    CShowPackageWriter writer;
    // The writer is taken through its calls in this order: Create, WriteStreams, BeginSlides, one
    // AddSlide for each slide, Close.
    EXPECT_EQ(writer.Create(path.c_str()), 0u);
    EXPECT_EQ(writer.WriteStreams(BuildShowGeneral(profile, settings, password), nullptr,
                  BuildShowTransitions(profile)),
        S_OK);
    EXPECT_EQ(writer.BeginSlides(settings), S_OK);
    for (int n = 0; n < slides; ++n) {
        ShowPackageSlide s;
        s.path.Format("p%d.jpg", n);
        s.soundPath = n == 1 ? "s.wav" : "";
        s.hasCaption = TRUE;
        s.caption.Format("Caption %d", n);
        s.format = 10;
        s.width = 4;
        s.height = 3;
        s.bitsPerPixel = 24;
        // Not a real picture, whatever the name and format say. That is enough because the fake
        // view never decodes what it is asked to show.
        s.image = std::vector<BYTE>(10 + n, static_cast<BYTE>('a' + n));
        if (n == 1)
            s.sound = { 'w' };
        // The width differs by slide, so a test can tell whose thumbnail it got: slide 1 has one 8
        // + 1 = 9 pixels wide.
        s.hasThumbnail = n != 2;
        if (n != 2)
            s.thumbnail = Jpeg(8 + n, 6);
        EXPECT_EQ(writer.AddSlide(s), S_OK);
    }
    // Closed before the path is handed out, because the player opens the same file next.
    writer.Close();
    return path;
}

// The show's options as the player will find them remembered for it.
void Remember(DWORD onend, bool manual, bool random, DWORD audio = 0)
{
    ShowSettings s;
    // Reset comes first because it puts the record back to its defaults and would undo fields set
    // before it.
    s.Reset();
    s.created = kCreated;
    s.options.onend = onend;
    // All three bits are cleared first so that the defaults cannot decide them. Manual and random
    // come back as asked; transitions stay off for the shows prepared with this function.
    s.options.show &= ~(kShowManual | kShowRandom | kShowTransitions);
    s.options.show |= (manual ? kShowManual : 0) | (random ? kShowRandom : 0);
    s.options.audio = audio;
    SavePlayerSettings(s, FALSE);
}

// Loads nothing: it keeps the slide last asked for and a flag that its load is still open. A
// second Show before the first is finished replaces it, so Finish then reports the later one
// alone.
struct FakeView : IPlayerImageView {
    void Show(IItemStreamSource* source, const EntityInfo& slide) override
    {
        pending = true;
        last = slide;
        // Borrowed without taking a reference, so it may be used only while the player keeps its
        // source.
        this->source = source;
    }
    void Clear() override { pending = false; }
    void ApplyDisplay(const ShowSettings&) override { ++applied; }
    void SetBackgroundImage(IPlayerImage*) override { }
    void StartTransition(const TransitionEntry&, ITransition*) override { ++transitions; }
    SIZE GetViewSize() override { return size; }
    // Writable so that a test can play a show at the size of a small preview.
    SIZE size { 1024, 768 };
    bool pending = false;
    EntityInfo last;
    IItemStreamSource* source = nullptr;
    int applied = 0;
    int transitions = 0;
};

// Frame and password prompt in one object, which is why GetPasswordPrompt returns this. Calls from
// the player are counted or kept for the test to read. Its questions are answered from yes, shift
// and password, which a test sets before the step that will ask.
struct FakeSite : IPlayerSite, IPasswordPrompt {
    void SetTitle(LPCSTR t) override { title = t ? t : ""; }
    void CloseFrame() override { closed = true; }
    void Beep() override { ++beeps; }
    void ShowError(LPCSTR text) override { errors.push_back(text); }
    BOOL AskYesNo(LPCSTR) override { return yes; }
    void SetSlideTimer(DWORD ms) override
    {
        timer = true;
        period = ms;
    }
    // The period stays as it was, so a test that wants to see whether a new one was set has to
    // zero it first.
    void KillSlideTimer() override { timer = false; }
    void OnSlideShown(LONG index) override { shown.push_back(index); }
    BOOL IsShiftDown() override { return shift; }
    IPasswordPrompt* GetPasswordPrompt() override { return this; }
    BOOL AskPassword(CString& typed) override
    {
        // The prompt is never cancelled here; a test makes an opening fail by setting a wrong
        // text.
        typed = password.c_str();
        return TRUE;
    }
    std::string title;
    bool closed = false;
    int beeps = 0;
    std::vector<std::string> errors;
    bool yes = true;
    bool timer = false;
    DWORD period = 0;
    std::vector<LONG> shown;
    bool shift = false;
    std::string password;
};

// A started sound plays until Stop or until a test clears playing. The fake reports no end by
// itself, so a test that ends a sound must also call OnAnnotationEnded.
struct FakeSound : IPlayerSoundSide {
    HRESULT Start(LPCSTR path) override
    {
        started.push_back(path);
        playing = true;
        return S_OK;
    }
    void Stop() override { playing = false; }
    BOOL IsFinished() override { return !playing; }
    std::vector<std::string> started;
    bool playing = false;
};

// Each test gets its own player with the ordinary show source and fresh fakes. The player is given
// plain pointers to the fakes, which sets the order in which things are taken apart.
class ShowPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CShowPlayer::Create(m_player.GetAddressOf()), S_OK);
        ComPtr<IShowSource> source;
        ASSERT_EQ(CreateShowSource(source.GetAddressOf()), S_OK);
        m_player->SetSource(source.Get());
        m_player->SetSides(&m_view, &m_site, &m_sound);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the fakes, declared after m_player, would be
        // gone before it. The player is therefore cut off from them and released here, while they
        // still exist.
        m_player->SetSource(nullptr);
        m_player->SetSides(nullptr, nullptr, nullptr);
        m_player.Reset();
    }

    // The view finishes the load it was asked for: ready, then shown.
    void Finish(HRESULT result = S_OK)
    {
        // A loop, because a report can make the player ask for another slide at once. The flag is
        // cleared before the reports so that such a request is not lost. With no load open nothing
        // is reported. A failing result is repeated for each further load, so it suits only cases
        // where the player stops asking.
        while (m_view.pending) {
            m_view.pending = false;
            m_player->OnImageReady(result);
            m_player->OnImageShown(result);
        }
    }

    ComPtr<CShowPlayer> m_player;
    FakeView m_view;
    FakeSite m_site;
    FakeSound m_sound;
};

enum class Do { Next, Previous, First, Last, Jump, Pause, Timer };

// One action and the state expected after its load has finished. The beeps are a running total for
// the script, not a count for the step.
struct Step {
    Do action;
    LONG arg; // Jump: the index
    LONG shown; // the slide on screen afterwards (table order)
    int beeps; // beeps so far
    bool paused;
    bool closed;
};

TEST_F(ShowPlayerTest, NavigationScripts)
{
    struct Script {
        const char* what;
        DWORD onend;
        bool manual;
        std::vector<Step> steps;
    };
    // Each show has four slides, 0 to 3. The onend value decides what the timer does after slide
    // 3: 0 closes the frame, 1 goes to slide 0, 2 goes to slide 0 and pauses, 3 stays on slide 3
    // and pauses. Next by hand differs: in the first script three steps reach slide 3 and the
    // fourth beeps and stays, although onend is 0. A jump to index 9 is ignored without a beep, so
    // the Previous after it goes from 2 to 1.
    const Script scripts[] = {
        { "next walks forward and beeps at the end", 0, false,
            { { Do::Next, 0, 1, 0, false, false }, { Do::Next, 0, 2, 0, false, false },
                { Do::Next, 0, 3, 0, false, false }, { Do::Next, 0, 3, 1, false, false } } },
        { "previous on the first slide beeps and shows it again", 0, false,
            { { Do::Previous, 0, 0, 1, false, false }, { Do::Next, 0, 1, 1, false, false },
                { Do::Previous, 0, 0, 1, false, false } } },
        { "first and last", 0, false,
            { { Do::Last, 0, 3, 0, false, false }, { Do::First, 0, 0, 0, false, false },
                { Do::Jump, 2, 2, 0, false, false }, { Do::Jump, 9, 2, 0, false, false },
                { Do::Previous, 0, 1, 0, false, false } } },
        { "the timer plays on and the end closes the frame", 0, false,
            { { Do::Timer, 0, 1, 0, false, false }, { Do::Timer, 0, 2, 0, false, false },
                { Do::Timer, 0, 3, 0, false, false }, { Do::Timer, 0, 3, 0, false, true } } },
        { "repeat starts over", 1, false,
            { { Do::Last, 0, 3, 0, false, false }, { Do::Timer, 0, 0, 0, false, false },
                { Do::Timer, 0, 1, 0, false, false } } },
        { "the first slide, paused; pause goes on to the second", 2, false,
            { { Do::Last, 0, 3, 0, false, false }, { Do::Timer, 0, 0, 0, true, false },
                { Do::Pause, 0, 1, 0, false, false } } },
        { "paused on the last slide", 3, false,
            { { Do::Last, 0, 3, 0, false, false }, { Do::Timer, 0, 3, 0, true, false } } },
        { "manual advance beeps at the end whatever the end rule", 0, true,
            { { Do::Last, 0, 3, 0, false, false }, { Do::Next, 0, 3, 1, false, false } } },
        { "pause stops the timer; ending it advances", 0, false,
            { { Do::Pause, 0, 0, 0, true, false }, { Do::Pause, 0, 1, 0, false, false },
                { Do::Timer, 0, 2, 0, false, false } } },
    };
    int number = 0;
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        Remember(script.onend, script.manual, false);
        // Assigned in place, so the pointer the player holds stays good while beeps, closed and
        // the timer start afresh for this script.
        m_site = FakeSite {};
        const std::string name = "nav" + std::to_string(number++) + ".kds";
        ASSERT_TRUE(m_player->OpenShow(WriteShow(name, 4).c_str()));
        Finish();
        ASSERT_EQ(m_player->GetShownItem(), 0);
        EXPECT_EQ(m_site.timer, !script.manual);
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (step.action) {
            case Do::Next:
                m_player->GoNext(FALSE);
                break;
            case Do::Previous:
                m_player->GoPrevious();
                break;
            case Do::First:
                m_player->Restart();
                break;
            case Do::Last:
                // The player is sent to the last slide by index: a count of 4 gives 3.
                m_player->GoToIndex(m_player->GetCount() - 1);
                break;
            case Do::Jump:
                m_player->GoToIndex(step.arg);
                break;
            case Do::Pause:
                m_player->TogglePause();
                break;
            case Do::Timer:
                // A timer that was stopped cannot fire, so a script that tries it is wrong and
                // ends here instead of giving a misleading result.
                ASSERT_TRUE(m_site.timer) << "no slide timer to fire";
                m_player->OnTimer();
                break;
            }
            // Read before Finish clears it. The timer rule further down is checked only for steps
            // that asked for a slide.
            const bool loaded = m_view.pending;
            Finish();
            EXPECT_EQ(m_player->GetShownItem(), step.shown);
            EXPECT_EQ(m_site.beeps, step.beeps);
            EXPECT_EQ(m_player->IsPaused() != FALSE, step.paused);
            EXPECT_EQ(m_site.closed, step.closed);
            // A slide just shown has its timer exactly when the show plays on by itself.
            if (loaded)
                EXPECT_EQ(m_site.timer, !script.manual && !step.paused);
        }
        // The next script uses the same player, so this show is ended and its package closed
        // first.
        m_player->StopShow();
        m_player->CloseShow();
    }
}

TEST_F(ShowPlayerTest, AnAnnotationHoldsTheSlideUntilItEnds)
{
    // Automatic advance with slide sounds switched on; of the three slides only slide 1 has a
    // sound.
    Remember(0, false, false, kAudioAnnotations);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("spoken.kds", 3).c_str()));
    Finish();
    EXPECT_TRUE(m_sound.started.empty()); // slide 0 has no sound
    m_player->OnTimer();
    Finish();
    ASSERT_EQ(m_player->GetShownItem(), 1);
    ASSERT_EQ(m_sound.started.size(), 1u);
    EXPECT_NE(m_sound.started[0].find("s.wav"), std::string::npos);

    m_player->OnTimer(); // the delay is over, the annotation still speaks
    Finish();
    EXPECT_EQ(m_player->GetShownItem(), 1);
    // The show moves on when both the delay and the sound are over, and whichever ends second
    // makes the move. Here the delay went first, so the end of the sound will do it.
    EXPECT_FALSE(m_player->IsTimerRunning());
    // The fake is silenced before the player is told, so IsFinished already agrees with the news.
    m_sound.playing = false;
    m_player->OnAnnotationEnded(FALSE);
    Finish();
    EXPECT_EQ(m_player->GetShownItem(), 2);

    // An annotation that ends before the delay leaves the advance to the timer.
    m_player->GoToIndex(1);
    Finish();
    m_sound.playing = false;
    m_player->OnAnnotationEnded(FALSE);
    Finish();
    EXPECT_EQ(m_player->GetShownItem(), 1);
    // Now the sound went first, so this time the timer finds nothing to wait for and goes from 1
    // to 2.
    m_player->OnTimer();
    Finish();
    EXPECT_EQ(m_player->GetShownItem(), 2);
}

TEST_F(ShowPlayerTest, RandomPassesShowEverySlideOnce)
{
    // Repeat is on, so the show does not stop after its fifth slide and three passes can follow in
    // one opening.
    Remember(1, false, true);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("random.kds", 5).c_str()));
    for (int pass = 0; pass < 3; ++pass) {
        // A set drops duplicates, so a size of five after five steps means that no slide came
        // twice and none was left out.
        std::set<LONG> seen;
        for (int i = 0; i < 5; ++i) {
            Finish();
            seen.insert(m_player->GetShownItem());
            const LONG before = m_player->GetShownItem();
            m_player->GoPrevious(); // nothing in random order
            // A step that did move would have asked the view for a load.
            EXPECT_FALSE(m_view.pending);
            EXPECT_EQ(m_player->GetShownItem(), before);
            // The fifth call in a pass already asks for the first slide of the next one; the
            // Finish at the top of the loop completes it there.
            m_player->OnTimer();
        }
        EXPECT_EQ(seen.size(), 5u) << "pass " << pass;
    }
}

TEST_F(ShowPlayerTest, ListTokensAndEntityTokens)
{
    Remember(0, true, false);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("tokens.kds", 3).c_str()));
    Finish();
    m_player->GoNext(FALSE);
    Finish();
    ComPtr<ITokenRegistry> registry;
    ASSERT_EQ(CreateTokenRegistry(registry.GetAddressOf()), S_OK);
    registry->AddProvider(m_player.Get());
    CString text;
    // The two list tokens are written in different case and both must resolve. List.Current counts
    // from one while slide indexes count from zero, so index 1 of three slides becomes "2 of 3"
    // beside the caption numbered 1.
    ExpandTemplate(registry.Get(), "[<List.Current> of <list.count>] <Entity.Data.Caption>", text);
    EXPECT_STREQ(text, "[2 of 3] Caption 1");
    EXPECT_NE(m_site.title.find("Harbour ["), std::string::npos);
    registry->Clear();
}

TEST_F(ShowPlayerTest, PicturesAreReadFromThePackage)
{
    Remember(0, true, false);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("pictures.kds", 3).c_str()));
    ASSERT_TRUE(m_view.source);
    // No Finish is needed: the view is told of the slide as soon as it is asked for, so
    // m_view.last is already slide 2.
    m_player->GoToIndex(2);
    ComPtr<IPageStream> stream;
    ASSERT_EQ(m_view.source->OpenItemStream(m_view.last.file.path, stream.GetAddressOf()), S_OK);
    BYTE bytes[64] = {};
    DWORD read = 0;
    ASSERT_EQ(stream->Read(bytes, sizeof bytes, &read), S_OK);
    // Slide 2 was written with 10 + 2 bytes of the letter 'a' + 2. The buffer holds 64, so the
    // count shows that reading stops at the end of this picture.
    EXPECT_EQ(read, 12u);
    EXPECT_EQ(bytes[0], 'c');
    // The package holds p0.jpg to p2.jpg, so p9.jpg cannot be found and the open fails, while a
    // null path is refused as a bad argument. ReleaseAndGetAddressOf lets go of the stream held so
    // far before the pointer is written again.
    EXPECT_EQ(m_view.source->OpenItemStream(
                  "kdx:db:p9.jpg?00000000000000ff", stream.ReleaseAndGetAddressOf()),
        E_FAIL);
    EXPECT_EQ(
        m_view.source->OpenItemStream(nullptr, stream.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

TEST_F(ShowPlayerTest, ThumbnailsAreDecodedOnceAndKeptByIndex)
{
    // The registration outlives the test, so the flag keeps it to one even when the test is
    // repeated in the same process.
    static std::once_flag once;
    std::call_once(once, [] { RegisterImageDecoders(); });
    Remember(0, true, false);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("strip.kds", 3).c_str()));
    ComPtr<IPlayerImage> first, again, none;
    m_player->GetThumbnail(1, first.GetAddressOf());
    ASSERT_TRUE(first);
    EntityImageInfo info;
    ASSERT_TRUE(first->GetInfo(&info));
    EXPECT_EQ(info.width, 9u);
    m_player->GetThumbnail(1, again.GetAddressOf());
    // The same object is expected and not just an equal picture, which shows that the second
    // request was met from the first.
    EXPECT_EQ(first.Get(), again.Get());
    m_player->GetThumbnail(2, none.GetAddressOf()); // no thumbnail stored
    EXPECT_FALSE(none);
    // The indexes end at 2, so this is past the end and gives no picture instead of an error.
    m_player->GetThumbnail(7, none.GetAddressOf());
    EXPECT_FALSE(none);
    // With nowhere to put a picture the call has only to return; there is no result to look at.
    m_player->GetThumbnail(0, nullptr);
    EXPECT_EQ(m_player->GetShownItem(), 0); // the strip never moves the slides
}

TEST_F(ShowPlayerTest, FailedOpeningsSayWhy)
{
    EXPECT_FALSE(m_player->OpenShow(WriteShow("empty.kds", 0).c_str()));
    ASSERT_EQ(m_site.errors.size(), 1u);
    // With a start position of 0, rfind can match only at the very beginning, so this tests how
    // the message starts. A reason may follow the path.
    EXPECT_EQ(
        m_site.errors[0].rfind(std::string(kTextUnableToStart) + HomePath("empty.kds"), 0), 0u);
    EXPECT_FALSE(m_player->IsRunning());

    EXPECT_FALSE(m_player->OpenShow(HomePath("missing.kds").c_str()));
    // The list is not cleared between the openings, so this one adds the second entry.
    EXPECT_EQ(m_site.errors.size(), 2u);

    BYTE psw[128];
    ASSERT_TRUE(BuildShowPasswordBlock("Dusk", DefaultShowPasswordParameters(), psw));
    const std::string locked = WriteShow("locked.kds", 2, psw);
    // Differs from the password in the package only in the case of its first letter, and has to be
    // refused.
    m_site.password = "dusk";
    EXPECT_FALSE(m_player->OpenShow(locked.c_str()));
    EXPECT_NE(m_site.errors.back().find("password"), std::string::npos);
    // The same player and the same package, with only the typed text changed: a refused opening
    // must not stand in the way of the next.
    m_site.password = "Dusk";
    EXPECT_TRUE(m_player->OpenShow(locked.c_str()));
    EXPECT_TRUE(m_player->IsRunning());
}

TEST_F(ShowPlayerTest, EachShownSlideGetsItsTransition)
{
    ShowSettings s;
    s.Reset();
    s.created = kCreated;
    s.options.show = kShowManual | kShowTransitions;
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    ASSERT_FALSE(list.empty());
    // The two settings belong together: this word asks for the chosen transitions, and the next
    // line supplies the one that is chosen. Any entry of the catalogue will do, so the first is
    // taken.
    s.options.transforms.words[1] = kOrderChosen;
    SetChosenTransition(s.options.transforms, TransitionEntry { 0, list[0].clsid, 0, 16 });
    SavePlayerSettings(s, FALSE);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("moving.kds", 2).c_str()));
    Finish();
    m_player->GoNext(FALSE);
    Finish();
    // The first slide of the show counts too, so two slides shown make two transitions.
    EXPECT_EQ(m_view.transitions, 2);

    m_player->StopShow();
    m_player->CloseShow();
    m_site.shift = true; // Shift at opening: no transitions
    // This package has the same creation time, so the same remembered transitions apply and the
    // Shift key makes the difference.
    ASSERT_TRUE(m_player->OpenShow(WriteShow("still.kds", 2).c_str()));
    Finish();
    // The count runs on from the first show, so an unchanged 2 means that this one started none.
    EXPECT_EQ(m_view.transitions, 2);
}

// The player's show source, answering as the screen saver's host does: settings in the INI
// store.
class CSaverSource final : public CRefCounted<Implements<IShowSource>> {
public:
    // An ordinary show source is made here, and the calls below are passed on to it apart from
    // UsesIniSettings.
    CSaverSource() { CreateShowSource(m_inner.GetAddressOf()); }
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override
    {
        return m_inner->QueryInterface(riid, out);
    }
    STDMETHODIMP SetPath(LPCSTR path) override { return m_inner->SetPath(path); }
    STDMETHODIMP_(void) Stop() override { m_inner->Stop(); }
    // The one answer that differs from the inner source, and so what the player can tell the
    // screen saver by.
    STDMETHODIMP_(BYTE) UsesIniSettings() override { return TRUE; }
    STDMETHODIMP Open(LPCSTR path) override { return m_inner->Open(path); }
    STDMETHODIMP_(void) Close() override { m_inner->Close(); }
    STDMETHODIMP_(BYTE) IsOpen() override { return m_inner->IsOpen(); }
    STDMETHODIMP_(void) GetPath(CString& path) override { m_inner->GetPath(path); }
    STDMETHODIMP CreateViews(std::vector<ViewEntry>& views) override
    {
        return m_inner->CreateViews(views);
    }

private:
    ComPtr<IShowSource> m_inner;
};

TEST_F(ShowPlayerTest, TheScreenSaverRepeatsAndItsPreviewIsSilent)
{
    ComPtr<IShowSource> saver;
    // Attach takes the new object over without adding a reference.
    saver.Attach(new CSaverSource());
    m_player->SetSource(saver.Get());
    // Manual advance and no repeat are remembered here, yet the saver must come out playing on by
    // itself and repeating.
    Remember(0, true, false, kAudioAnnotations);
    struct Case {
        SIZE view;
        bool captions;
        bool sound;
    };
    // At 1024 by 768 captions and sounds stay on; at 200 by 150 and at 800 by 400 both are off.
    const Case cases[] = { { { 1024, 768 }, true, true }, { { 200, 150 }, false, false },
        { { 800, 400 }, false, false } };
    int n = 0;
    for (const Case& c : cases) {
        // Set before OpenShow, because the options are already settled for this size when the
        // opening returns.
        m_view.size = c.view;
        ASSERT_TRUE(
            m_player->OpenShow(WriteShow("saver" + std::to_string(n++) + ".kds", 2).c_str()));
        const ShowOptions& o = m_player->GetSettings().options;
        EXPECT_EQ((o.show & kShowCaptions) != 0, c.captions) << c.view.cx;
        EXPECT_EQ((o.audio & kAudioAnnotations) != 0, c.sound) << c.view.cx;
        EXPECT_EQ(o.show & kShowManual, 0u); // never waits for a hand
        EXPECT_EQ(o.onend, 1u);
        m_player->StopShow();
        m_player->CloseShow();
    }
}

TEST_F(ShowPlayerTest, ManualShowAsksBeforeGoingOnAfterAFailedSlide)
{
    Remember(0, true, false);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("ask.kds", 3).c_str()));
    m_site.yes = true;
    // The question goes to the fake frame's AskYesNo, whose answer is set just before: yes lets
    // the show run on, no ends it.
    m_player->AskContinue("Failed to load p0.jpg");
    EXPECT_TRUE(m_player->IsRunning());
    // The failure is reported by hand because Finish(E_FAIL) would also fail each slide the player
    // asks for next and would not stop at slide 1.
    m_view.pending = false; // slide 0 failed: the player moves on as Next does
    m_player->OnImageReady(E_FAIL);
    m_player->OnImageShown(E_FAIL);
    EXPECT_TRUE(m_view.pending);
    // The index names slide 1 while its load is still open, so it tells where the show stands and
    // not what has been drawn.
    EXPECT_EQ(m_player->GetShownItem(), 1);
    m_site.yes = false;
    m_player->AskContinue("Failed to load p1.jpg");
    EXPECT_FALSE(m_player->IsRunning());
    // Answering no closes the list as well as stopping the show, so no slides are left to count.
    EXPECT_EQ(m_player->GetCount(), 0);
}

} // namespace

namespace {

// Settings changed by the setup sheet: switching to manual advance stops the slide timer,
// back to automatic starts it for a whole delay, a delay from outside longer than a day is
// held to a day, and the change is remembered for the show.
TEST_F(ShowPlayerTest, ChangedOptionsMoveTheTimerAndAreRemembered)
{
    Remember(1, false, false);
    ASSERT_TRUE(m_player->OpenShow(WriteShow("changed.kds", 3).c_str()));
    Finish();
    ASSERT_TRUE(m_site.timer);
    struct Case {
        bool manual;
        DWORD delay;
        bool timer;
        DWORD period;
    };
    // The delay is in seconds and the timer period in milliseconds, so 7 becomes 7000. The last
    // delay is the largest DWORD; times 1000 it would wrap around, so the expected period comes
    // from the limit instead. A period of 0 means that no timer was set.
    const Case cases[] = { { true, 5, false, 0 }, { false, 7, true, 7000 },
        { false, 4294967295u, true, kMaxSlideDelay * 1000 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        // A copy, so the player's own record changes only when ApplyChangedOptions is called.
        ShowSettings changed = m_player->GetSettings();
        changed.options.show = c.manual ? (changed.options.show | kShowManual)
                                        : (changed.options.show & ~kShowManual);
        changed.options.delay = c.delay;
        // The old period would otherwise remain after the timer is stopped and look like a new one
        // in the manual case.
        m_site.period = 0;
        m_player->ApplyChangedOptions(changed);
        EXPECT_EQ(m_site.timer, c.timer);
        EXPECT_EQ(m_site.period, c.period);
        // A fresh record that has only its creation time filled in; what is checked below comes
        // from the store and not from the player.
        ShowSettings stored;
        stored.Reset();
        stored.created = kCreated;
        LoadPlayerSettings(stored, FALSE);
        // The delay is remembered as it was given, even 4294967295. The limit applies to the timer
        // alone.
        EXPECT_EQ(stored.options.delay, c.delay);
        EXPECT_EQ((stored.options.show & kShowManual) != 0, c.manual);
    }
}

LRESULT CALLBACK MuteWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(ShowPlayerTest, MuteSwitchesTheSpeakersAndFollowsTheMixer)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = MuteWindowProc;
    wc.lpszClassName = "ShowPlayerMuteWindow";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(
        0, "ShowPlayerMuteWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Takes all waiting mixer notices off the queue and says whether there were any, so each call
    // speaks only for the time since the one before.
    auto told = [window] {
        MSG msg {};
        bool any = false;
        while (PeekMessage(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
            any = true;
        return any;
    };
    const DWORD speakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    EXPECT_FALSE(m_player->IsMuted());
    // From here on changes to the mixer are sent to this window, where told() looks for them.
    m_player->OpenMixer(window);
    m_player->ToggleMute();
    EXPECT_TRUE(m_player->IsMuted());
    EXPECT_TRUE(GetMixerMute(0, speakers));
    // The player's own switch sends a notice too. Taking it here keeps it from being mistaken for
    // the next change.
    EXPECT_TRUE(told());

    // Switched elsewhere: the player hears of it through its window and reads it again.
    SetMixerMute(0, speakers, FALSE);
    ASSERT_TRUE(told());
    // No window procedure passes the notice on in this test, so the player is told by hand. Until
    // then it goes by what it last knew.
    m_player->OnMixerChange();
    EXPECT_FALSE(m_player->IsMuted());
    m_player->ToggleMute();
    EXPECT_TRUE(m_player->IsMuted());

    // A player made while the speakers are muted starts muted; its end switches them on.
    {
        ComPtr<CShowPlayer> second;
        ASSERT_EQ(CShowPlayer::Create(second.GetAddressOf()), S_OK);
        EXPECT_TRUE(second->IsMuted());
    }
    EXPECT_FALSE(GetMixerMute(0, speakers));
    // This also empties the queue, so a notice found after the mixer is closed could come only
    // from a later change.
    EXPECT_TRUE(told());

    // A closed mixer tells nothing more.
    m_player->OpenMixer(nullptr);
    SetMixerMute(0, speakers, TRUE);
    EXPECT_FALSE(told());
    // The mute is kept outside the player, so it is switched off again and not left for what runs
    // next.
    SetMixerMute(0, speakers, FALSE);
    DestroyWindow(window);
}

} // namespace
