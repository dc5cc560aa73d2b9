// fuzz/print/contact_sheet_block_seeds.cpp
//
// Writes, into the folder it is given, the contact sheet step's block as our writer stores
// it: the defaults, and one with every drawing option on.
#include "batch/memory_stream.h"
#include "fuzz/seed_registry.h"
#include "print/contact_sheet_function.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each pass creates a fresh step, adjusts its layout in place and saves it through a memory
// stream, so a seed file holds exactly the bytes that Save produced. Pass 0 keeps the layout the
// step was created with and pass 1 changes it first. A step that cannot be created or saved ends
// the run with 1.
int MakeSeeds(const std::string& folder)
{
    for (int variant = 0; variant < 2; ++variant) {
        ComPtr<IScenarioFunction> step;
        if (FAILED(CreateContactSheetFunction(step.GetAddressOf())))
            return 1;
        // Layout() is reached through the concrete class, so the cast relies on the factory making
        // a CContactSheetFunction. The reference edits the step's own layout, which is why the
        // changes must come before Save.
        ContactSheetLayout& l = static_cast<CContactSheetFunction*>(step.Get())->Layout();
        if (variant == 1) {
            l.columns = 3;
            l.rows = 2;
            l.backKind = 2;
            l.frame = l.border = l.drawLines = TRUE;
            l.innerStyle = 1;
            l.outerStyle = 2;
            l.frameWidth = 3;
            l.showHeader = l.showFooter = l.showThumbText = l.groupByFolder = TRUE;
            l.headerTemplate = "Page <Page number> of <Total pages>";
            l.footerTemplate = "<Date> & more";
            l.thumbTextTemplate = "<Name>";
            l.thumbTextPos = 2;
            l.header.style.backStyle = 2;
            l.header.style.textStyle = 7;
        }
        ComPtr<IStream> stream = NewMemoryStream();
        if (FAILED(step->Save(stream.Get())))
            return 1;
        const std::vector<unsigned char> bytes = MemoryStreamBytes(stream.Get());
        const std::string path = folder + "/block" + std::to_string(variant) + ".bin";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_contact_sheet_block", MakeSeeds);
