// fuzz/player/engine/show_fuzzer.cpp
//
// Arbitrary bytes through the player's whole opening path: the bytes become a file in a
// private temporary folder, read as a player copy when they carry a packaged-show record
// that may be followed (else as a ".kds" file), opened read-only through the show database,
// their content loaded with its bounds, every slide's stream read back by record id, every
// slide's own transition read, the show played headless (pictures decoded, transitions run)
// and the show summarised as the show chooser would.
#include "player/engine/image_decoders.h"
#include "player/engine/item_path.h"
#include "player/engine/packaged_show.h"
#include "player/engine/show_listing.h"
#include "player/engine/show_source.h"
#include "player/windows/headless_play.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/glimmora-player-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void Walk(const std::string& path, DWORD offset)
{
    ComPtr<IShowDatabase> db;
    if (FAILED(CreateShowDatabase(db.GetAddressOf()))
        || FAILED(db->Open(path.c_str(), GENERIC_READ, offset)))
        return;
    ShowContent content;
    std::string message;
    if (SUCCEEDED(LoadShowContent(db.Get(), path.c_str(), offset, content, message))) {
        ComPtr<IShowTable> table;
        if (SUCCEEDED(db->OpenTable("T_ENTITY", table.GetAddressOf()))) {
            for (const ShowItem& item : content.items) {
                ULONGLONG id = 0;
                CString name;
                if (ParseRecordQuery(item.itemPath, &name, &id) && table->Seek(id) == TRUE) {
                    PropertyValue value;
                    if (SUCCEEDED(table->GetValue("F_IMAGE", &value))
                        && value.kind == PVK_UNKNOWN) {
                        std::vector<BYTE> bytes;
                        ReadStreamBytes(value.unknown, value.extra, 1u << 20, bytes, message);
                    }
                }
                GetItemFileName(item.itemPath, name);
                GetItemFolder(item.itemPath, name);
                const BYTE* p = item.transition.data();
                TransitionEntry entry;
                DWORD key = 0;
                ReadTransitionEntry(p, p + item.transition.size(), entry, key);
            }
        }
    }
    db->Close();
}

// The show played as kdplayer plays it without a screen, on small surfaces.
void Play(const std::string& path)
{
    static FILE* sink = std::fopen("/dev/null", "w");
    ComPtr<IShowSource> source;
    if (!sink || FAILED(CreateShowSource(source.GetAddressOf())))
        return;
    source->SetPath(path.c_str());
    CHeadlessPlay play(sink, sink, SIZE { 16, 12 });
    play.Play(source.Get(), path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/show.kds";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const PackagedShowInfo record = ReadPackagedShowRecord(path.c_str());
    static const bool registered = (RegisterImageDecoders(), true);
    (void)registered;
    Walk(path, record.state == PackagedShowState::Packaged ? record.containerOffset : 0);
    if (record.state != PackagedShowState::Packaged)
        Play(path);
    CString summary;
    GetShowSummary(path.c_str(), summary);
    std::remove(path.c_str());
    return 0;
}
