// core/filter_classes.cpp
//
// The filter classes offered in the album program's own process at the start.
#include "core/filter_classes.h"

#include "core/start_entry.h"
#include "filters/corvacnv_server.h"

void OfferFilterClasses()
{
    CorvaCnvRegisterClassObjects();
}

namespace {

const bool registered = (AddSettingsLoader(&OfferFilterClasses), true);

} // namespace
