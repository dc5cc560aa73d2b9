// tests/player/engine/transition_manager_test.cpp
//
// The manager's choice of a show's next transition: list order, failed entries, random
// passes, the chosen one, all transitions on and off, the settings' direction and speed, the
// last transition taken up again, and a show whose installed transition's plug-in is gone.
#include "player/engine/transition_manager.h"

#include "show/frei0r_plugins.h"

#include "platform/ole/guid.h"

#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The manager over a list of known transitions and one unknown class id ("B").
class TransitionManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTransitionCatalog::Enumerate(m_list);
        ASSERT_GE(m_list.size(), 3u);
        m_a = m_list[0].clsid;
        m_b = CLSID { 0xBAD, 0, 0, { 0 } };
        m_c = m_list[2].clsid;
    }
    // The next n transitions' class ids (a failure gives a zero id).
    std::vector<CLSID> Play(CTransitionManager& m, int n)
    {
        std::vector<CLSID> played;
        for (int i = 0; i < n; ++i) {
            TransitionEntry entry;
            ComPtr<ITransition> t;
            played.push_back(
                m.GetTransition(TRUE, entry, t.GetAddressOf()) ? entry.clsid : CLSID {});
        }
        return played;
    }
    std::vector<TransitionInfo> m_list;
    CLSID m_a {}, m_b {}, m_c {};
};

TEST_F(TransitionManager, ListOrderSkipsWhatFailed)
{
    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderList;
    m.SetSettings(s);
    for (const CLSID& id : { m_a, m_b, m_c })
        m.AddEffect(TransitionEntry { 0, id, 0, 32 });
    const std::vector<CLSID> played = Play(m, 5);
    const std::vector<CLSID> expected = { m_a, CLSID {}, m_c, m_a, m_c };
    EXPECT_TRUE(played == expected);
}

TEST_F(TransitionManager, RandomPassesPlayEachUsableEntryOnce)
{
    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderRandom;
    m.SetSettings(s);
    for (const TransitionInfo& info : m_list)
        m.AddEffect(TransitionEntry { 0, info.clsid, 0, 32 });
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<CLSID> played = Play(m, static_cast<int>(m_list.size()));
        std::set<std::string> distinct;
        for (const CLSID& id : played) {
            char text[64];
            StringFromGUID2(id, text, sizeof text);
            distinct.insert(text);
        }
        EXPECT_EQ(distinct.size(), m_list.size()) << "pass " << pass;
    }
    CTransitionManager one;
    one.SetSettings(s);
    one.AddEffect(TransitionEntry { 0, m_a, 0, 32 });
    const std::vector<CLSID> repeated = Play(one, 3);
    EXPECT_TRUE(
        std::all_of(repeated.begin(), repeated.end(), [&](const CLSID& id) { return id == m_a; }));
}

TEST_F(TransitionManager, ChosenOrderAndTheSettingsDirectionAndSpeed)
{
    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderChosen;
    SetChosenTransition(s, TransitionEntry { 0, m_c, 1, 8 });
    m.SetSettings(s);
    m.AddEffect(TransitionEntry { 0, m_a, 0, 32 });
    TransitionEntry entry;
    ComPtr<ITransition> t;
    ASSERT_TRUE(m.GetTransition(TRUE, entry, t.GetAddressOf()));
    EXPECT_TRUE(entry.clsid == m_c);
    EXPECT_EQ(entry.direction, 1u);
    EXPECT_EQ(entry.speed, 8u);

    // A slide's own transition plays as given, with the show-wide direction and speed.
    entry = TransitionEntry { 0, m_a, 0, 32 };
    ASSERT_TRUE(m.GetTransition(FALSE, entry, t.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(entry.clsid == m_a);
    EXPECT_EQ(entry.speed, 8u);

    SetChosenTransition(s, TransitionEntry { 0, m_b, 0, 32 });
    m.SetSettings(s);
    EXPECT_FALSE(m.GetTransition(TRUE, entry, t.ReleaseAndGetAddressOf()));
    s.words[1] = kOrderList;
    m.SetSettings(s);
    ASSERT_TRUE(m.GetTransition(TRUE, entry, t.ReleaseAndGetAddressOf())); // nothing was marked
    EXPECT_TRUE(entry.clsid == m_a);
}

// The transition handed out last serves the next change of its class id while nobody else
// holds it (its surfaces and an installed one's plug-in instance are taken up again); one
// still held, one of another class id, and one after the show's list was emptied are made
// anew.
TEST_F(TransitionManager, TheLastTransitionServesTheNextOfItsClassWhileNobodyElseHoldsIt)
{
    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderList;
    m.SetSettings(s);
    for (const CLSID& id : { m_a, m_a, m_a, m_c, m_a })
        m.AddEffect(TransitionEntry { 0, id, 0, 32 });
    const auto next = [&] {
        TransitionEntry entry;
        ComPtr<ITransition> t;
        EXPECT_TRUE(m.GetTransition(TRUE, entry, t.GetAddressOf()));
        return t;
    };
    ComPtr<ITransition> first = next();
    ASSERT_TRUE(first);
    ITransition* const made = first.Get();
    first = nullptr;
    ComPtr<ITransition> second = next();
    EXPECT_EQ(second.Get(), made) << "taken up again";
    ComPtr<ITransition> third = next();
    EXPECT_NE(third.Get(), made) << "the last is still held";
    second = nullptr;
    third = nullptr;
    ComPtr<ITransition> other = next();
    EXPECT_NE(other.Get(), made) << "another class id";
    other = nullptr;
    ComPtr<ITransition> fifth = next();
    EXPECT_NE(fifth.Get(), made);
    ITransition* const last = fifth.Get();
    fifth = nullptr;
    m.Clear();
    m.AddEffect(TransitionEntry { 0, m_a, 0, 32 });
    ComPtr<ITransition> after = next();
    EXPECT_NE(after.Get(), last) << "the show closed";
}

TEST_F(TransitionManager, AllTransitionsOnAndOffRestoresTheShowsList)
{
    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderList;
    m.SetSettings(s);
    m.AddEffect(TransitionEntry { 0, m_c, 0, 32 });
    m.AddEffect(TransitionEntry { 0, m_b, 0, 32 });
    Play(m, 2); // marks b failed
    s.words[0] |= kTransitionsUseAll;
    m.SetSettings(s);
    EXPECT_EQ(m.GetCount(), m_list.size());
    m.AddEffect(TransitionEntry { 0, m_a, 0, 32 }); // kept aside while all are in use
    EXPECT_EQ(m.GetCount(), m_list.size());
    s.words[0] &= ~kTransitionsUseAll;
    m.SetSettings(s);
    EXPECT_EQ(m.GetCount(), 3u);
    const std::vector<CLSID> played = Play(m, 3);
    const std::vector<CLSID> expected = { m_c, CLSID {}, m_a };
    EXPECT_TRUE(played == expected); // b tried again: its failed mark went with the rebuild
}

// A show that names an installed transition whose plug-in is gone changes its slides without
// animation: the transition is not made, the manager marks it failed and goes on with the
// rest of the show's list.
TEST(Transitions, AShowsInstalledTransitionWithoutItsPluginChangesSlidesPlainly)
{
    const std::string empty = glimmora::test::HomePath("no-plugins");
    std::filesystem::create_directories(empty);
    glimmora::test::ScopedFrei0rPath plugins(empty);
    ComPtr<ITransition> t;
    EXPECT_EQ(CTransitionCatalog::CreateTransition(
                  TransitionEntry { 0, Frei0rPluginId("test wipe"), 0, 32 }, t.GetAddressOf()),
        E_FAIL);
    std::vector<TransitionInfo> list;
    CTransitionCatalog::Enumerate(list);
    EXPECT_TRUE(std::none_of(
        list.begin(), list.end(), [](const TransitionInfo& i) { return i.installed; }));

    CTransitionManager m;
    TransitionSettings s = m.GetSettings();
    s.words[1] = kOrderList;
    m.SetSettings(s);
    m.AddEffect(TransitionEntry { 0, Frei0rPluginId("test wipe"), 0, 32 });
    TransitionEntry entry;
    EXPECT_FALSE(m.GetTransition(TRUE, entry, t.ReleaseAndGetAddressOf()));
    const auto fade = std::find_if(
        list.begin(), list.end(), [](const TransitionInfo& i) { return i.name == "Fade"; });
    ASSERT_NE(fade, list.end());
    m.AddEffect(TransitionEntry { 0, fade->clsid, 0, 32 });
    ASSERT_TRUE(m.GetTransition(TRUE, entry, t.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(entry.clsid == fade->clsid);
}

} // namespace
