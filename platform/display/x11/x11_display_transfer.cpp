// platform/display/x11/x11_display_transfer.cpp
//
// The X11 display's transfers with other programs: files dropped on our windows (XDND),
// the clipboard's answers to other programs, and files dragged out to them.

#include "platform/display/x11/internal/x11_display_parts.h"

namespace glimmora::display::x11 {

// --- Drops from other programs (XDND) --------------------------------------------------

void X11Display::SendDnd(::Window to, Atom type, long l1, long l2, long l3, long l4, ::Window from)
{
    // Every XDND message built here carries its sender in the first long, which lets the other
    // side match it to a drag. With NoEventMask the server delivers it to the client that created
    // the window.
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(from);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(m_dpy, to, False, NoEventMask, &e);
}

// An XDND message to one of our windows; false when it is none. A drag is taken when it
// offers a file list; the list is asked for at the drop and reported when it comes.
bool X11Display::Dnd(XWin& w, const XClientMessageEvent& m)
{
    // Only 32-bit messages fill data.l, so anything else is left to the caller.
    if (m.format != 32)
        return false;
    const auto source = static_cast<::Window>(m.data.l[0]);
    if (m.message_type == m_xdndEnter) {
        // An Enter starts from a blank Drag, so nothing of an earlier drag, such as its dropped
        // mark, carries over.
        m_drag = Drag {};
        m_drag.source = source;
        m_drag.target = w.xid;
        std::vector<Atom> types;
        // Bit 0 says the source offers more than three types and lists them in a property on its
        // own window. Otherwise up to three stand in longs 2 to 4, with 0 in unused places.
        if (m.data.l[1] & 1) {
            for (long a : ReadLongs(source, m_xdndTypeList, XA_ATOM))
                types.push_back(static_cast<Atom>(a));
        } else {
            for (int i = 2; i <= 4; ++i)
                types.push_back(static_cast<Atom>(m.data.l[i]));
        }
        m_drag.files = std::find(types.begin(), types.end(), m_uriList) != types.end();
        return true;
    }
    if (m.message_type == m_xdndPosition) {
        // Positions from a source or for a window other than those of the last Enter are swallowed
        // without a Status.
        if (source != m_drag.source || w.xid != m_drag.target)
            return true;
        // The root position is packed as x in the upper 16 bits and y in the lower. With
        // 0x012C00C8 and a window at 100, 50, the point 300, 200 becomes 200, 150 inside the
        // window.
        m_drag.x = static_cast<int>((m.data.l[2] >> 16) & 0xFFFF) - w.geometry.x;
        m_drag.y = static_cast<int>(m.data.l[2] & 0xFFFF) - w.geometry.y;
        m_drag.time = static_cast<Time>(m.data.l[3]);
        // Bit 1: send positions everywhere (the empty rectangle); only copies are taken.
        SendDnd(source, m_xdndStatus, m_drag.files ? 3 : 2, 0, 0,
            m_drag.files ? static_cast<long>(m_xdndActionCopy) : 0, w.xid);
        return true;
    }
    if (m.message_type == m_xdndLeave) {
        if (source == m_drag.source)
            m_drag = Drag {};
        return true;
    }
    if (m.message_type == m_xdndDrop) {
        // A refused drop is still answered with a Finished whose accepted bit is 0, because the
        // source waits for one before it lets go of the drag.
        if (source != m_drag.source || w.xid != m_drag.target || !m_drag.files) {
            SendDnd(source, m_xdndFinished, 0, 0, 0, 0, w.xid);
            m_drag = Drag {};
            return true;
        }
        // From here the drag stays alive until the selection answer comes; DropDataArrived ignores
        // answers without this mark.
        m_drag.dropped = true;
        // The conversion carries the drop's own timestamp, or the last position's when the drop
        // gives 0.
        Time time = m.data.l[2] ? static_cast<Time>(m.data.l[2]) : m_drag.time;
        XConvertSelection(m_dpy, m_xdndSelection, m_uriList, m_xdndData, w.xid, time);
        return true;
    }
    return false;
}

// The dropped file list came (or was refused): reported, and the source told.
void X11Display::DropDataArrived(XWin& w, std::uint32_t id, const XSelectionEvent& e)
{
    if (!m_drag.dropped || w.xid != m_drag.target)
        return;
    std::vector<std::string> paths;
    // No property means the owner refused the conversion; paths stays empty and the source is told
    // that nothing was taken.
    if (e.property) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so 1 << 20 reads up to 4 MiB. True deletes the
        // property once it has been read to its end.
        if (XGetWindowProperty(m_dpy, w.xid, m_xdndData, 0, 1 << 20, True, AnyPropertyType, &type,
                &format, &count, &after, &data)
                == Success
            && data && format == 8)
            paths = PathsFromUriList(std::string(reinterpret_cast<char*>(data), count));
        if (data)
            XFree(data);
    }
    // The source gets its Finished before the sink runs, so it does not wait for whatever the sink
    // does with the files.
    SendDnd(m_drag.source, m_xdndFinished, paths.empty() ? 0 : 1,
        paths.empty() ? 0 : static_cast<long>(m_xdndActionCopy), 0, 0, w.xid);
    auto sink = InstalledInputSink();
    if (!paths.empty() && sink->filesDropped)
        sink->filesDropped(id, m_drag.x, m_drag.y, paths);
    m_drag = Drag {};
}

// --- Clipboard -------------------------------------------------------------------------

// --- Files dragged out to another program (XDND source) --------------------------------

// The XDND-aware window of another program under a point of the screen, or 0.
::Window X11Display::ForeignDropWindow(int x, int y, long* version)
{
    ::Window at = m_root;
    // Each pass goes one window deeper under the same root point, for instance from the root to a
    // frame and then to the client inside it. The first window with the aware property ends the
    // search, and 16 levels bound it.
    for (int depth = 0; depth < 16; ++depth) {
        int cx = 0, cy = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(m_dpy, m_root, at, x, y, &cx, &cy, &child) || !child)
            return 0;
        at = child;
        std::uint32_t id = 0;
        if (Find(at, &id) || at == m_clipWindow)
            return 0; // one of ours
        const std::vector<long> aware = ReadLongs(at, m_xdndAware, XA_ATOM);
        // The version spoken is the lower of theirs and ours. A window announcing less than 3
        // counts as no target.
        if (!aware.empty()) {
            *version = std::min(aware[0], kXdndVersion);
            return aware[0] >= 3 ? at : 0;
        }
    }
    return 0;
}

// Takes m_outMutex itself, so a caller must not already hold it.
void X11Display::SetOutAccepted(bool accepted)
{
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_outAccepted = accepted;
}

// Ends the outgoing drag: the state is cleared, then the result is stored under the lock and
// waiters on m_outCv are woken. SetOutAccepted has to run before the lock is taken here, since
// std::mutex cannot be locked twice by one thread.
void X11Display::FinishOut(bool taken)
{
    m_out = OutDrag {};
    SetOutAccepted(false);
    std::lock_guard<std::mutex> lock(m_outMutex);
    m_outResult = taken ? 1 : 0;
    m_outCv.notify_all();
}

// Handles one pointer position of an outgoing drag. A change of target sends Leave to the old
// window and Enter to the new one; a Position follows whenever there is a target.
void X11Display::OfferOut(int x, int y, std::shared_ptr<const ClipboardContent> files, bool move)
{
    long version = 0;
    const ::Window target = ForeignDropWindow(x, y, &version);
    if (target != m_out.target) {
        // LeaveOut resets the whole of m_out, so the new target and version are stored after it.
        LeaveOut();
        if (!target)
            return;
        m_out.target = target;
        m_out.version = version;
        // The selection is claimed before Enter goes out, so the target can request the data as
        // soon as it knows of the drag. AnswerSelection serves those requests from m_out.files.
        XSetSelectionOwner(m_dpy, m_xdndSelection, m_clipWindow, CurrentTime);
        SendDnd(
            target, m_xdndEnter, version << 24, static_cast<long>(m_uriList), 0, 0, m_clipWindow);
    }
    if (!target)
        return;
    m_out.files = std::move(files);
    m_out.action = move ? m_xdndActionMove : m_xdndActionCopy;
    // Stays set until OutAnswer sees a Status; DropOut postpones a drop while it is.
    m_out.waiting = true;
    SendDnd(target, m_xdndPosition, 0,
        (static_cast<long>(x & 0xFFFF) << 16) | static_cast<long>(y & 0xFFFF), CurrentTime,
        static_cast<long>(m_out.action), m_clipWindow);
}

void X11Display::LeaveOut()
{
    if (m_out.target)
        SendDnd(m_out.target, m_xdndLeave, 0, 0, 0, 0, m_clipWindow);
    // Read before the reset below wipes both marks. A drop that was pending or under way then ends
    // as not taken, so that nobody keeps waiting for its result.
    const bool dropping = m_out.dropWanted || m_out.dropped;
    m_out = OutDrag {};
    SetOutAccepted(false);
    if (dropping)
        FinishOut(false);
}

// Without a target, or after a refusal, the drag ends at once as not taken. With an answer
// outstanding the drop is put off, and otherwise the result comes later with the target's
// Finished.
void X11Display::DropOut()
{
    if (!m_out.target) {
        FinishOut(false);
        return;
    }
    if (m_out.waiting) {
        m_out.dropWanted = true; // when the answer to the last position comes
        return;
    }
    if (!m_out.accepted) {
        LeaveOut();
        FinishOut(false);
        return;
    }
    m_out.dropped = true;
    SendDnd(m_out.target, m_xdndDrop, 0, CurrentTime, 0, 0, m_clipWindow);
}

// The other program's Status or Finished, sent to the clipboard window.
void X11Display::OutAnswer(const XClientMessageEvent& m)
{
    // Late answers from a window the drag has already left are dropped here.
    if (m.format != 32 || !m_out.target || static_cast<::Window>(m.data.l[0]) != m_out.target)
        return;
    if (m.message_type == m_xdndStatus) {
        m_out.waiting = false;
        m_out.accepted = (m.data.l[1] & 1) != 0;
        SetOutAccepted(m_out.accepted);
        if (m_out.dropWanted) {
            // Cleared before DropOut runs, so that a refusal passing through LeaveOut does not
            // count as a pending drop and finish the drag twice.
            m_out.dropWanted = false;
            DropOut();
        }
    } else if (m.message_type == m_xdndFinished && m_out.dropped) {
        // Before version 5 a finish says nothing more: the drop was taken.
        FinishOut(m.data.l[1] & 1 || m_out.version < 5);
    }
}

// Answers every request with a SelectionNotify, even one that cannot be served, because the
// requestor waits for it. The property in the reply stays 0, meaning refused, unless put ran.
void X11Display::AnswerSelection(const XSelectionRequestEvent& r)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = 0;
    const Atom property = r.property ? r.property : r.target; // obsolete clients give none
    const ClipboardContent* clip
        = r.selection == m_xdndSelection ? m_out.files.get() : m_clip.get();
    auto put = [&](Atom type, int format, const void* data, size_t count) {
        // Byte data above kTransferPart goes out in parts through StartTransfer, and the reply
        // names the same property either way.
        if (format == 8 && count > kTransferPart) {
            StartTransfer(r.requestor, property, type, data, count);
        } else {
            // For format 32 Xlib reads an array of longs, which is what a vector of Atom holds.
            XChangeProperty(m_dpy, r.requestor, property, type, format, PropModeReplace,
                static_cast<const unsigned char*>(data), static_cast<int>(count));
        }
        reply.xselection.property = property;
    };
    if ((r.selection == m_clipboard || r.selection == m_xdndSelection) && r.owner == m_clipWindow
        && clip) {
        if (r.target == m_targets) {
            // The list has to agree with the branches below: a format added to one needs the other
            // too.
            std::vector<Atom> targets { m_targets };
            if (clip->hasText)
                targets.insert(targets.end(), { m_utf8, m_textPlainUtf8, XA_STRING, m_text });
            if (!clip->dib.empty())
                targets.push_back(m_png);
            if (!clip->files.empty())
                targets.push_back(m_uriList);
            put(XA_ATOM, 32, targets.data(), targets.size());
        } else if (clip->hasText
            && (r.target == m_utf8 || r.target == m_textPlainUtf8 || r.target == m_text)) {
            put(r.target == m_textPlainUtf8 ? m_textPlainUtf8 : m_utf8, 8, clip->text.data(),
                clip->text.size());
        } else if (clip->hasText && r.target == XA_STRING) {
            // One byte for each code point up to 0xFF: U+00E9 becomes the byte E9, while U+20AC
            // does not fit and becomes a question mark.
            std::string latin1;
            ForEachCodePoint(clip->text.data(), static_cast<int>(clip->text.size()),
                [&](std::uint32_t cp) { latin1 += cp < 0x100 ? static_cast<char>(cp) : '?'; });
            put(XA_STRING, 8, latin1.data(), latin1.size());
        } else if (!clip->dib.empty() && r.target == m_png) {
            // Made at the first request and kept. The flag also remembers a conversion that gave
            // nothing, so it is not tried again on the next request.
            if (!m_clipPngMade) {
                m_clipPng = PngFromDib(clip->dib);
                m_clipPngMade = true;
            }
            if (!m_clipPng.empty())
                put(m_png, 8, m_clipPng.data(), m_clipPng.size());
        } else if (!clip->files.empty() && r.target == m_uriList) {
            std::string list = UriListFromPaths(clip->files);
            put(m_uriList, 8, list.data(), list.size());
        }
    }
    XSendEvent(m_dpy, r.requestor, False, NoEventMask, &reply);
}

// A transfer in parts: its size first, as the protocol has it.
void X11Display::StartTransfer(
    ::Window requestor, Atom property, Atom type, const void* data, size_t size)
{
    auto now = std::chrono::steady_clock::now();
    // Requestors that went away without asking for the rest are forgotten after a while.
    std::erase_if(m_transfers, [&](const Transfer& t) { return now - t.started > kTransferTime; });
    Transfer t;
    t.requestor = requestor;
    t.property = property;
    t.type = type;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied because the transfer outlives the caller's buffer, which may be a local
    // string, and the clipboard content may change before the last part is asked for.
    t.data.assign(bytes, bytes + size);
    t.started = now;
    // Deletions must be watched before the size is written, or the requestor's first one, which
    // asks for the first part, could be missed.
    XSelectInput(m_dpy, requestor, PropertyChangeMask);
    long total = static_cast<long>(size);
    XChangeProperty(m_dpy, requestor, property, m_incr, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&total), 1);
    m_transfers.push_back(std::move(t));
}

// A property of a requestor was deleted: the next part (the empty one ends it).
bool X11Display::ContinueTransfer(const XPropertyEvent& e)
{
    // Writing a part raises a property event as well; only a deletion means the requestor has read
    // the last one.
    if (e.state != PropertyDelete)
        return false;
    auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
        [&](const Transfer& t) { return t.requestor == e.window && t.property == e.atom; });
    if (it == m_transfers.end())
        return false;
    // Data of two and a half parts goes out as two full parts, a half one and then an empty one,
    // since sent has reached the size by the fourth deletion. That empty write tells the requestor
    // it has everything.
    size_t part = std::min(kTransferPart, it->data.size() - it->sent);
    XChangeProperty(m_dpy, it->requestor, it->property, it->type, 8, PropModeReplace,
        it->data.data() + it->sent, static_cast<int>(part));
    it->sent += part;
    if (part == 0) {
        XSelectInput(m_dpy, it->requestor, NoEventMask);
        m_transfers.erase(it);
    }
    return true;
}

// Who owns the clipboard now: another program's is told by a new number.
void X11Display::ClipboardOwnerChanged(::Window owner)
{
    if (owner == m_clipWindow || owner == 0) {
        m_foreignClipboard = 0;
    } else {
        // Counting up before storing makes the first number 1, apart from the 0 that stands for no
        // foreign owner.
        m_foreignClipboard = ++m_foreignCount;
        m_clip.reset(); // the selection was taken from us
        m_clipPng.clear();
    }
}

} // namespace glimmora::display::x11
