// platform/win32/user/message_box.cpp
//
// MessageBox and MessageBeep. A box is answered, in this order, by the next queued
// automation responder, by the person in front of the screen (a modal dialog,
// message_box_window.cpp), or headless by its default button (the box is written to stderr
// as one line). Every box is recorded for automation.
//
// Lock: g_state.lock guards the responder queue and both records. A responder runs
// without the lock, so it may itself show a box or look at the records.
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/user.h"

#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>

namespace glimmora::automation {
namespace {

struct AutomationState {
    std::mutex lock;
    std::deque<MessageBoxResponder> responders; // answered in order
    std::vector<MessageBoxRecord> shown; // every box, oldest first
    std::vector<UINT> beeps;
};

AutomationState& MessageBoxState()
{
    static AutomationState* state = new AutomationState; // lives until exit, boxes may come late
    return *state;
}

thread_local bool t_last_unanswered = false; // the calling thread's last box

const char* ButtonName(int id)
{
    static const char* const kNames[] = { "0", "IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE",
        "IDYES", "IDNO", "IDCLOSE", "IDHELP", "IDTRYAGAIN", "IDCONTINUE" };
    return (id >= 0 && id <= IDCONTINUE) ? kNames[id] : "?";
}

// One line: line breaks of the text are shown as "\n" so the report stays one line.
void ReportHeadless(const MessageBoxRecord& box)
{
    std::string text;
    for (char c : box.text) {
        if (c == '\n')
            text += "\\n";
        else if (c != '\r')
            text += c;
    }
    std::fprintf(stderr, "[message box] %s: %s -> %s (headless default)\n", box.caption.c_str(),
        text.c_str(), ButtonName(box.result));
}

} // namespace

bool LastMessageBoxWasUnanswered()
{
    return t_last_unanswered;
}

int DefaultMessageBoxButton(UINT type)
{
    return glimmora::user::DefaultMessageBoxButtonOf(type);
}

void PushMessageBoxResponder(MessageBoxResponder responder)
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    s.responders.push_back(std::move(responder));
}

void PushMessageBoxAnswer(int button)
{
    PushMessageBoxResponder([button](const MessageBoxRecord&) { return button; });
}

size_t ClearMessageBoxResponders()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    size_t n = s.responders.size();
    s.responders.clear();
    return n;
}

size_t PendingMessageBoxResponders()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    return s.responders.size();
}

std::vector<MessageBoxRecord> ShownMessageBoxes()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    return s.shown;
}

void ClearShownMessageBoxes()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    s.shown.clear();
}

std::vector<UINT> PlayedBeeps()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    return s.beeps;
}

void ClearPlayedBeeps()
{
    auto& s = MessageBoxState();
    std::lock_guard guard(s.lock);
    s.beeps.clear();
}

} // namespace glimmora::automation

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    using namespace glimmora::automation;
    auto& s = MessageBoxState();

    MessageBoxRecord box;
    box.owner = hWnd;
    box.text = lpText ? lpText : "";
    box.caption = lpCaption ? lpCaption : "Error";
    box.type = uType;

    MessageBoxResponder responder;
    {
        std::lock_guard guard(s.lock);
        if (!s.responders.empty()) {
            responder = std::move(s.responders.front());
            s.responders.pop_front();
        }
    }

    if (responder) {
        box.result = responder(box);
        box.answered_by_responder = true;
        t_last_unanswered = false;
    } else if (glimmora::user::PersonSeesWindows()) {
        box.result = glimmora::user::RunMessageBoxDialog(
            hWnd, box.text.c_str(), box.caption.c_str(), uType);
        t_last_unanswered = false;
    } else {
        t_last_unanswered = true;
        box.result = DefaultMessageBoxButton(uType);
        ReportHeadless(box);
    }

    int result = box.result;
    std::lock_guard guard(s.lock);
    s.shown.push_back(std::move(box));
    return result;
}

BOOL MessageBeep(UINT uType)
{
    auto& s = glimmora::automation::MessageBoxState();
    std::lock_guard guard(s.lock);
    s.beeps.push_back(uType);
    return TRUE;
}

bool glimmora::user::LastMessageBoxWasUnanswered()
{
    return glimmora::automation::LastMessageBoxWasUnanswered();
}
