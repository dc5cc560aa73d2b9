// print/html/html_gallery_services.h
//
// Joins the HTML gallery to the main library's start: the batch scenarios know the HTML
// generator step once the start has registered it.
#pragma once

// What the start runs with the settings (AddSettingsLoader): registers the step.
void LoadHtmlGallerySettings();
