// slideshow/presentation/slideshow_player.cpp
//
// The slideshow player's order, timing, skipping, end of the show and sounds. The painting
// of a slide is the frame's (slide_painter.cpp).
#include "slideshow/presentation/slideshow_player.h"

#include "slideshow/model/effect_files.h"
#include "slideshow/model/playlists.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/model/title_paint.h"

#include "album/field_document.h"
#include "album/item_records.h"
#include "core/corva_doc.h"
#include "core/text_template.h"

#include "platform/imaging/kit_file.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <ctime>

using namespace slideshow_sound;

UINT SlideshowPaintEffectMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SS_PAINT_EFFECT");
    return message;
}

UINT SlideshowImageChangedMessage()
{
    static const UINT message = RegisterWindowMessage("WM_CORVA_SS_IMAGE_CHANGED");
    return message;
}

BOOL LoadSlideBitmap(LPCTSTR path, KitBitmap* bitmap)
{
    if (!bitmap || !path || !*path)
        return FALSE;
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES
        || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FALSE;
    KitBitmap loaded {};
    if (KitLoadBitmap(path, &loaded, 24, KIT_ORDER_BGR) != KIT_SUCCESS || !loaded.Allocated) {
        KitFreeBitmap(&loaded);
        return FALSE;
    }
    KitFreeBitmap(bitmap);
    KitMoveBitmap(bitmap, &loaded);
    return TRUE;
}

CSlideShowPlayer::CSlideShowPlayer()
    : m_random(static_cast<std::mt19937::result_type>(std::time(nullptr)))
{
    if (FAILED(CreateSoundPlayer(m_musicPlayer.GetAddressOf())))
        m_musicPlayer = nullptr;
    if (FAILED(CreateSoundPlayer(m_itemSound.GetAddressOf())))
        m_itemSound = nullptr;
}

CSlideShowPlayer::~CSlideShowPlayer()
{
    Stop(TRUE);
    KitFreeBitmap(&m_bitmap);
    if (m_shown)
        m_shown->Release();
    if (m_document)
        m_document->Release();
}

void CSlideShowPlayer::Init(HWND owner, const CPtrArray& items, const CStringArray* music,
    const CSlideShowProfile* profile, int start, CCorvaDoc* document)
{
    if (m_initialised)
        return;
    m_initialised = TRUE;
    m_owner = owner;
    if (profile)
        m_profile = *profile;
    else
        m_profile.Reset(TRUE);
    // A profile copy leaves the effect tables behind; the effects' parameters are theirs.
    m_profile.effectTable.RemoveAll();
    m_profile.transitionEffectTable.RemoveAll();
    LoadEffectSetFile(m_profile.effectTable, kEffectKindKit);
    LoadEffectSetFile(m_profile.transitionEffectTable, kEffectKindTransform);
    // Every show deals its decorations' variants afresh.
    CSlideShowSettings& parts = m_profile.settings;
    parts.imageEffect.deckExhausted = FALSE;
    parts.transition.fillExhausted = parts.transition.gradientExhausted = FALSE;
    parts.shapes.shapesExhausted = parts.shapes.backsExhausted = FALSE;
    parts.shapes.fillsExhausted = parts.shapes.bordersExhausted = FALSE;
    parts.shapes.gradientsExhausted = FALSE;
    parts.title.stylesExhausted = parts.title.backsExhausted = FALSE;
    parts.title.gradientsExhausted = FALSE;
    if (document) {
        document->AddRef();
        m_document = document;
    }
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        if (auto* item = static_cast<CImageItem*>(items.GetAt(i))) {
            item->AddRef();
            m_items.push_back(item);
        }
    m_skipLimit = static_cast<int>(m_items.size());
    m_skipped = 0;
    m_captionsOn = TRUE;
    m_fileInfoOn = m_profile.showFileInfo != 0;
    const BOOL inOrder = m_profile.sequentialOrder != 0;
    m_startIndex = start >= 0 && start < static_cast<int>(m_items.size()) ? start : 0;
    m_current = (!IsSlideshow() || inOrder) ? m_startIndex : -1;
    if (!inOrder)
        DrawNextRandom();
    if (m_musicPlayer)
        m_musicPlayer->SetNotifyWindow(owner);
    if (m_itemSound)
        m_itemSound->SetNotifyWindow(owner);
    // The music: each playlist contributes its entries, any other file itself.
    if (m_profile.playMusic) {
        StringList files;
        if (music)
            for (INT_PTR i = 0; i < music->GetSize(); ++i)
                files.push_back(music->GetAt(i));
        if (files.empty())
            files = m_profile.settings.musicFiles;
        if (files.empty() && !m_profile.legacyMusicFile.IsEmpty())
            files.push_back(m_profile.legacyMusicFile);
        for (const CString& file : files) {
            StringList entries;
            if (ReadPlaylist(file, &entries)) {
                for (const CString& entry : entries)
                    m_music.Add(entry);
            } else {
                m_music.Add(file);
            }
        }
    }
    m_profile.settings.imageEffect.NextEffect(&m_profile.effectTable);
}

void CSlideShowPlayer::Start()
{
    if (m_stopped)
        return;
    PlayMusic();
    if (m_items.empty()) {
        Stop(FALSE);
        return;
    }
    if (IsSlideshow() && m_profile.sequentialOrder == 0) {
        ShowNext();
        return;
    }
    ShowItem(0);
}

void CSlideShowPlayer::Stop(BOOL keepWindow)
{
    if (m_stopped)
        return;
    m_stopped = TRUE;
    if (m_owner && IsWindow(m_owner))
        KillTimer(m_owner, kSlideshowDelayTimer);
    ReleaseItems();
    CloseItemSound();
    if (m_musicPlayer)
        m_musicPlayer->Close();
    m_music.RemoveAll();
    m_nextTrack = 0;
    m_paused = FALSE;
    m_current = -1;
    if (!keepWindow && m_owner && IsWindow(m_owner))
        PostMessage(m_owner, WM_CLOSE, 0, 0);
}

void CSlideShowPlayer::ReleaseItems()
{
    for (CImageItem* item : m_items)
        item->Release();
    for (CImageItem* item : m_played)
        item->Release();
    m_items.clear();
    m_played.clear();
}

CImageItem* CSlideShowPlayer::GetCurrentItem() const
{
    return m_shown;
}

BOOL CSlideShowPlayer::CanGoNext() const
{
    if (m_stopped)
        return FALSE;
    if (m_profile.sequentialOrder == 0 || m_profile.loop)
        return TRUE;
    return m_current + 1 < static_cast<int>(m_items.size());
}

BOOL CSlideShowPlayer::CanGoBack() const
{
    if (m_stopped || m_profile.sequentialOrder == 0)
        return FALSE;
    if (m_profile.loop)
        return TRUE;
    return m_current > 0;
}

void CSlideShowPlayer::DrawNextRandom()
{
    const int count = static_cast<int>(m_items.size());
    m_nextRandom = count > 0 ? static_cast<int>(m_random() % static_cast<unsigned>(count)) : 0;
}

BOOL CSlideShowPlayer::LoadBitmap(CImageItem* item)
{
    CString path = item->m_path;
    if (m_document) {
        CString resolved;
        m_document->ResolveItemPath(resolved, item->m_path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    if (LoadSlideBitmap(path, &m_bitmap))
        return TRUE;
    // The slide still takes its place, in the background colour, for as long as it shows.
    KitFreeBitmap(&m_bitmap);
    const LONG width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    const LONG height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    if (KitCreateBitmap(&m_bitmap, KIT_MEMORY_CONVENTIONAL, width, height, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        == KIT_SUCCESS)
        KitFillBitmap(&m_bitmap, m_profile.backgroundColor);
    return FALSE;
}

// Shows the item at the current index; direction 1 forward, -1 back, 0 in place. FALSE when
// nothing could be shown.
BOOL CSlideShowPlayer::ShowItem(int direction)
{
    if (m_stopped || m_current < 0 || m_current >= static_cast<int>(m_items.size()))
        return FALSE;
    if (direction != 0)
        CloseItemSound();
    CImageItem* item = m_items[static_cast<size_t>(m_current)];
    const BOOL loaded = LoadBitmap(item);
    item->AddRef();
    if (m_shown)
        m_shown->Release();
    m_shown = item;
    ReadItemSettings();
    m_lastShown = m_current;
    if (m_profile.sequentialOrder == 0 && IsSlideshow()) {
        // The shown item leaves the list: with loop it waits for the next round.
        m_items.erase(m_items.begin() + m_current);
        if (m_profile.loop)
            m_played.push_back(item);
        else
            item->Release();
        DrawNextRandom();
    }
    CSlideShowSettings& parts = m_profile.settings;
    if (IsSlideshow()) {
        parts.imageEffect.NextEffect(&m_profile.effectTable);
        if (parts.showTransitions)
            parts.transition.ChooseNext(&m_profile.transitionEffectTable);
        if (parts.showShapes)
            parts.shapes.ChooseNext();
    }
    if (parts.showTitle)
        parts.title.ChooseNext();
    if (!loaded && m_skipped < m_skipLimit && direction >= 0) {
        // A picture that cannot be shown is passed over at once, but never more times in a
        // row than the show has items; at the limit its blank slide stays for its delay.
        ++m_skipped;
        ++m_skippedTotal;
        if (IsSlideshow() ? CanGoNext() : m_current + 1 < static_cast<int>(m_items.size()))
            return ShowNext();
    }
    if (loaded)
        m_skipped = 0;
    if (m_owner)
        SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
    PostPaint();
    return TRUE;
}

void CSlideShowPlayer::PostPaint()
{
    if (m_owner && !m_stopped)
        PostMessage(m_owner, SlideshowPaintEffectMessage(), 0, 0);
}

BOOL CSlideShowPlayer::EndCheck()
{
    if (m_profile.settings.stayAfterFinish)
        return TRUE;
    Stop(FALSE);
    return FALSE;
}

void CSlideShowPlayer::MarkEnd()
{
    m_endReached = TRUE;
    if (m_profile.settings.stayAfterFinish && !m_paused)
        TogglePause(TRUE);
}

BOOL CSlideShowPlayer::ShowNext()
{
    if (m_stopped)
        return FALSE;
    if (m_items.empty() && m_played.empty()) {
        Stop(FALSE);
        return FALSE;
    }
    if (m_profile.sequentialOrder != 0 || !IsSlideshow()) {
        if (m_current + 1 >= static_cast<int>(m_items.size())) {
            if (m_profile.loop) {
                // The skip count runs on across the wrap: a looping show of pictures that
                // cannot be loaded must still stop skipping after one round.
                m_current = 0;
            } else if (!IsSlideshow()) {
                return FALSE;
            } else {
                // The end of the sequence: the profile says whether the show closes or
                // stays on its last slide.
                if (!EndCheck())
                    return FALSE;
                MarkEnd();
                return FALSE;
            }
        } else {
            ++m_current;
        }
    } else {
        if (m_items.empty()) {
            if (!m_profile.loop) {
                Stop(FALSE);
                return FALSE;
            }
            m_items.swap(m_played);
            DrawNextRandom();
        }
        m_current = m_nextRandom;
    }
    m_advanceOnSoundEnd = FALSE;
    const BOOL shown = ShowItem(1);
    if (shown && IsSlideshow() && m_profile.settings.stayAfterFinish && !CanGoNext())
        MarkEnd();
    return shown;
}

BOOL CSlideShowPlayer::ShowPrevious()
{
    if (m_stopped || m_items.empty())
        return FALSE;
    if (m_profile.sequentialOrder == 0 && IsSlideshow())
        return FALSE;
    if (m_current <= 0) {
        if (!m_profile.loop || !IsSlideshow())
            return FALSE;
        m_current = static_cast<int>(m_items.size()) - 1;
    } else {
        --m_current;
    }
    m_skipped = 0;
    return ShowItem(-1);
}

void CSlideShowPlayer::AdvanceOnTimer()
{
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    CloseItemSound();
    m_advanceOnSoundEnd = FALSE;
    if (CanGoNext())
        ShowNext();
    else if (m_profile.settings.stayAfterFinish)
        MarkEnd();
    else
        Stop(FALSE);
}

void CSlideShowPlayer::SlideshowBack()
{
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    m_endReached = FALSE;
    if (!m_paused)
        TogglePause(FALSE);
    ShowPrevious();
}

void CSlideShowPlayer::GoNext()
{
    if (IsSlideshow())
        AdvanceOnTimer();
    else
        ShowNext();
}

void CSlideShowPlayer::GoPrevious()
{
    if (IsSlideshow()) {
        if (CanGoBack())
            SlideshowBack();
    } else {
        ShowPrevious();
    }
}

void CSlideShowPlayer::GoToFirst()
{
    if (!IsSlideshow() || m_profile.sequentialOrder == 0 || m_items.empty())
        return;
    m_endReached = FALSE;
    m_current = 0;
    m_skipped = 0;
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    ShowItem(0);
}

void CSlideShowPlayer::GoToLast()
{
    if (m_profile.sequentialOrder == 0 || m_items.empty())
        return;
    if (m_owner)
        KillTimer(m_owner, kSlideshowDelayTimer);
    if (!m_profile.loop)
        m_endReached = TRUE;
    m_current = static_cast<int>(m_items.size()) - 1;
    ShowItem(0);
}

void CSlideShowPlayer::TogglePause(BOOL advance)
{
    m_paused = !m_paused;
    if (!m_paused && IsSlideshow() && advance)
        ShowNext();
    if (m_owner)
        SendMessage(m_owner, SlideshowImageChangedMessage(), 0, 0);
}

void CSlideShowPlayer::PauseCommand()
{
    if (!IsSlideshow())
        return;
    TogglePause(FALSE);
    if (!m_paused)
        AdvanceOnTimer();
}

void CSlideShowPlayer::StartDelayTimer()
{
    if (m_stopped || !m_owner)
        return;
    if (m_profile.playItemSounds && m_soundOn)
        PlayItemSound();
    if (!IsSlideshow() || m_profile.settings.manualAdvance || m_paused)
        return;
    const DWORD delay = GetSlideDelay();
    if (delay != 0)
        SetTimer(m_owner, kSlideshowDelayTimer, delay, nullptr);
}

void CSlideShowPlayer::OnTimer(UINT_PTR id)
{
    if (id != kSlideshowDelayTimer || m_stopped)
        return;
    KillTimer(m_owner, kSlideshowDelayTimer);
    if (m_paused)
        return;
    const int state = m_itemSound ? m_itemSound->GetState() : SOUND_STATE_STOPPED;
    if (state == SOUND_STATE_STOPPED || m_profile.settings.dontWait) {
        AdvanceOnTimer();
        return;
    }
    // The slide's sound is longer than the delay: its end moves the show on.
    m_advanceOnSoundEnd = TRUE;
}

BOOL CSlideShowPlayer::OnKeyDown(UINT key)
{
    switch (key) {
    case VK_ESCAPE:
        Stop(FALSE);
        return TRUE;
    case VK_SPACE:
    case VK_RIGHT:
    case VK_NEXT:
        GoNext();
        return TRUE;
    case VK_LEFT:
    case VK_PRIOR:
        GoPrevious();
        return TRUE;
    case VK_HOME:
        GoToFirst();
        return TRUE;
    case VK_END:
        GoToLast();
        return TRUE;
    case VK_PAUSE:
        PauseCommand();
        return TRUE;
    default:
        return FALSE;
    }
}

void CSlideShowPlayer::OnMouseWheel(int delta)
{
    if (delta < 0)
        GoNext();
    else if (delta > 0)
        GoPrevious();
}

CString CSlideShowPlayer::GetCaptionText() const
{
    CString text;
    if (!m_shown || m_profile.settings.captionText.IsEmpty())
        return text;
    ITextTemplate* engine = nullptr;
    if (FAILED(CreateTextTemplateEngine(&engine)) || !engine)
        return text;
    TemplateValueList values;
    AddSpecialTemplateFields(values, kTemplateImageIndex | kTemplateTotalImages, TRUE, FALSE);
    CString number;
    number.Format("%d", m_current + 1);
    SetTemplateValue(values, kTemplateImageIndex, number);
    number.Format("%d", GetItemCount());
    SetTemplateValue(values, kTemplateTotalImages, number);
    CFileTemplateFields fields(m_shown->m_path);
    engine->Expand(IsSlideshow() ? 9 : 10, &fields, &values, m_profile.settings.captionText, &text);
    FreeTemplateValues(values);
    engine->Release();
    return text;
}

void CSlideShowPlayer::ReadItemSettings()
{
    m_itemSettings.reset();
    if (!m_shown || !m_shown->m_ownSlideShow || m_shown->m_slideShow.bytes.empty())
        return;
    // What the item leaves out keeps the built-in values; a damaged form overrides nothing.
    auto own = std::make_unique<CSlideShowProfile>(FALSE);
    const std::vector<BYTE>& bytes = m_shown->m_slideShow.bytes;
    if (!slideshow_forms::LoadFromBytes(
            bytes.data(), bytes.size(), [&](CArchive& ar) { own->SerializeItemPart(ar); }))
        return;
    // The item's own fill and shape are dealt from its own checked variants.
    CSlideShowSettings& parts = own->settings;
    if (parts.transition.itemUseOwn)
        parts.transition.ChooseNext(&m_profile.transitionEffectTable);
    if (parts.shapes.itemUseOwn)
        parts.shapes.ChooseNext();
    m_itemSettings = std::move(own);
}

const CEffectSet* CSlideShowPlayer::GetSlideEffect() const
{
    if (m_itemSettings && m_itemSettings->settings.imageEffect.itemUseOwn) {
        const CEffectSet& own = m_itemSettings->settings.imageEffect;
        return own.itemEnabled ? &own : nullptr;
    }
    return &m_profile.settings.imageEffect;
}

const CTextBlock* CSlideShowPlayer::GetSlideTitle() const
{
    if (m_itemSettings && m_itemSettings->settings.title.itemUseOwn) {
        const CTextBlock& own = m_itemSettings->settings.title;
        return own.itemEnabled ? &own : nullptr;
    }
    return &m_profile.settings.title;
}

const CSlideTransition* CSlideShowPlayer::GetSlideTransition() const
{
    if (!m_profile.settings.showTransitions)
        return nullptr;
    if (m_itemSettings && m_itemSettings->settings.transition.itemUseOwn) {
        const CSlideTransition& own = m_itemSettings->settings.transition;
        return own.itemEnabled ? &own : nullptr;
    }
    return &m_profile.settings.transition;
}

const CSlideShapes* CSlideShowPlayer::GetSlideShapes() const
{
    if (!m_profile.settings.showShapes)
        return nullptr;
    if (m_itemSettings && m_itemSettings->settings.shapes.itemUseOwn) {
        const CSlideShapes& own = m_itemSettings->settings.shapes;
        return own.itemEnabled ? &own : nullptr;
    }
    return &m_profile.settings.shapes;
}

DWORD CSlideShowPlayer::GetSlideDelay() const
{
    if (m_itemSettings && m_itemSettings->settings.itemUsePreferred)
        return m_itemSettings->settings.itemDelayMs;
    return m_profile.delayMs;
}

COLORREF CSlideShowPlayer::GetSlideBackground() const
{
    if (m_itemSettings && m_itemSettings->settings.itemUsePreferred)
        return m_itemSettings->settings.itemBackgroundColor;
    return m_profile.backgroundColor;
}

CString CSlideShowPlayer::GetTitleText() const
{
    const CTextBlock* slideTitle = GetSlideTitle();
    const CTextBlock& title = slideTitle ? *slideTitle : m_profile.settings.title;
    if (!m_shown || title.textSource == 0 || title.fieldId == -1)
        return TitleText(title, nullptr);
    CString field;
    m_shown->GetFieldText(
        static_cast<int>(title.fieldId), field, 0, dynamic_cast<IFieldDocument*>(m_document));
    return TitleText(title, &field);
}

ComPtr<CDxTransitionCatalog> CSlideShowPlayer::GetTransitionCatalog(DWORD kind)
{
    const auto kept = m_catalogs.find(kind);
    if (kept != m_catalogs.end())
        return kept->second;
    ComPtr<CDxEffectProvider> provider;
    ComPtr<CDxTransitionCatalog> catalog;
    if (FAILED(CreateDxEffectProvider(provider.GetAddressOf()))
        || FAILED(provider->CreateCatalog(kind, catalog.GetAddressOf())))
        return nullptr;
    m_catalogs[kind] = catalog;
    return catalog;
}

CString CSlideShowPlayer::GetInfoText() const
{
    CString text;
    if (!m_shown)
        return text;
    CString path = m_shown->m_path;
    const int slash = path.ReverseFind('/');
    const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    const int shown = m_profile.sequentialOrder != 0 || !IsSlideshow()
        ? m_current + 1
        : static_cast<int>(m_played.size()) + (m_profile.loop ? 0 : 1);
    text.Format(
        "%s  (%d of %d)%s", LPCSTR(name), shown, GetItemCount(), m_paused ? "  paused" : "");
    return text;
}

// ---- sounds ------------------------------------------------------------------------------------

void CSlideShowPlayer::PlayMusic()
{
    if (!m_musicPlayer || !m_soundOn || !m_profile.playMusic || m_music.GetSize() == 0)
        return;
    if (m_nextTrack >= m_music.GetSize())
        m_nextTrack = 0;
    m_musicPlayer->Close();
    CString path = m_music[m_nextTrack];
    if (m_document) {
        CString resolved;
        m_document->ResolveItemPath(resolved, path);
        if (!resolved.IsEmpty())
            path = resolved;
    }
    if (SUCCEEDED(m_musicPlayer->Open(path)))
        m_musicPlayer->Play();
    ++m_nextTrack;
}

void CSlideShowPlayer::PlayItemSound()
{
    if (!m_itemSound || !m_shown)
        return;
    CString path = m_shown->m_fields.sound;
    if (path.IsEmpty())
        return;
    if (path[0] != '/') {
        // A relative sound lies beside the picture.
        const int slash = m_shown->m_path.ReverseFind('/');
        path = m_shown->m_path.Left(slash + 1) + path;
    }
    m_itemSound->Close();
    if (SUCCEEDED(m_itemSound->Open(path)))
        m_itemSound->Play();
}

void CSlideShowPlayer::CloseItemSound()
{
    if (m_itemSound)
        m_itemSound->Close();
}

BOOL CSlideShowPlayer::OnSoundNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    int code = 0;
    const auto ended = [](int c) {
        return c == SOUND_NOTIFY_COMPLETE || c == SOUND_NOTIFY_ABORTED || c == SOUND_NOTIFY_FAILED;
    };
    if (m_musicPlayer && m_musicPlayer->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code))
            PlayMusic();
        return TRUE;
    }
    code = 0;
    if (m_itemSound && m_itemSound->OnNotify(message, wParam, lParam, &code)) {
        if (ended(code)) {
            CloseItemSound();
            if (m_advanceOnSoundEnd)
                AdvanceOnTimer();
        }
        return TRUE;
    }
    return FALSE;
}

void CSlideShowPlayer::ToggleSound()
{
    m_soundOn = !m_soundOn;
    if (!m_soundOn) {
        CloseItemSound();
        if (m_musicPlayer)
            m_musicPlayer->Close();
    } else {
        PlayMusic();
    }
}
