// player/engine/sound_event_hub.cpp
//
// CEventHub: the sink set, ordered by pointer, and its broadcast.
#include "player/engine/sound_event_hub.h"

#include <vector>

const IID IID_IEventHub
    = { 0x4588FA5F, 0x86E9, 0x4B00, { 0xBB, 0x3B, 0xB5, 0x96, 0xCE, 0x4F, 0xA9, 0x1B } };
const IID IID_IEventSink
    = { 0xF5DA98BB, 0xF741, 0x47A6, { 0x80, 0x82, 0x6C, 0x18, 0x62, 0x55, 0xFD, 0x69 } };

void CEventHub::Advise(IEventSink* sink)
{
    if (!sink)
        return;
    const ComPtr<IEventSink> hold(sink);
    m_sinks.try_emplace(sink, hold);
}

void CEventHub::Unadvise(IEventSink* sink)
{
    const ComPtr<IEventSink> hold(sink);
    m_sinks.erase(sink);
}

void CEventHub::Notify(IEventSink* sender, DWORD event, DWORD_PTR param1, DWORD_PTR param2)
{
    // A snapshot with references: a sink told may change the set or release its owner.
    std::vector<ComPtr<IEventSink>> told;
    told.reserve(m_sinks.size());
    for (const auto& [pointer, sink] : m_sinks)
        if (pointer != sender)
            told.push_back(sink);
    for (const ComPtr<IEventSink>& sink : told)
        sink->OnEvent(event, param1, param2);
}
