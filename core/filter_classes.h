// core/filter_classes.h
//
// The import and export filters as the album program carries them: the filter library is
// linked into the program and its classes are offered in the program's own class table, so
// that creating a filter by class identifier finds them there first and their dialogs run on
// the program's window layer, owned by the album windows. libCorvaCnv.so stays what other
// programs load.
#pragma once

// Offers the four filter classes in process; the start does it with the settings, and a
// second call does nothing.
void OfferFilterClasses();
