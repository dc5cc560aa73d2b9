// platform/win32/user/automation.h
//
// The automation interface of the user layer: how tests (and the headless display) answer
// message boxes and see what was shown. Responders queue up in order; each one answers the
// next box shown by any thread. A box that no responder answers is answered by its default
// button and reported on stderr, so a test never hangs on a box nobody expected.
// Grows with the window layer (find windows, click, type, modal dialogs).
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <functional>
#include <string>
#include <vector>

namespace glimmora::automation {

// What one message box showed, and how it was answered.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0; // MB_* flags as passed
    int result = 0; // the ID* answer returned to the caller
    bool answered_by_responder = false;
};

// Receives the box (result not yet set) and returns the ID* button to press.
using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;

// Queues a responder for the next box not yet answered; several are used in order.
void PushMessageBoxResponder(MessageBoxResponder responder);
// Convenience: answer the next box with a fixed button.
void PushMessageBoxAnswer(int button);
// Drops responders that were never used; returns how many there were.
size_t ClearMessageBoxResponders();
size_t PendingMessageBoxResponders();

// Every box shown so far in this process, oldest first; and forgetting them.
std::vector<MessageBoxRecord> ShownMessageBoxes();
void ClearShownMessageBoxes();

// The beeps played so far (their MB_* types), and forgetting them.
std::vector<UINT> PlayedBeeps();
void ClearPlayedBeeps();

// TRUE when the last box shown by the calling thread was answered by nobody (the headless
// default). A caller that would ask again and again until the user acts (insert a disk,
// retry) stops instead, since nobody is there to act.
bool LastMessageBoxWasUnanswered();

// The button a box of this type answers with when nobody presses one: the button picked
// by MB_DEFBUTTONn among the type's buttons (the first one when n is past the last); 0 for
// an unknown button set.
int DefaultMessageBoxButton(UINT type);

} // namespace glimmora::automation
