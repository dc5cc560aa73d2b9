// core/frame/build_date.h
//
// The day this library was built, as the About box shows it: the English month's three
// letters, the day padded with a blank to two characters and the year ("Mar 10 2007").
#pragma once

const char* LibraryBuildDate();
