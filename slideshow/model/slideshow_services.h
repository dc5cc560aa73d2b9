// slideshow/model/slideshow_services.h
//
// Joins the slideshow layer to the main library's start: the process-wide default slideshow
// settings are read from the saved profiles when the settings are loaded.
#pragma once

// What the start runs with the settings (AddSettingsLoader): the profile "Default" of
// "sldshow.sav" becomes SlideShowDefaultProfile; without one (or with a damaged one) the
// built-in values stay.
void LoadSlideshowSettings();
