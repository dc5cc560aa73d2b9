// resources/corvan/search_help_texts.cpp
//
// The pop-up texts of the search window's criteria pages: attributes, text data, looks like and
// categories, each in the forms its templates give it (the search form's, an album's, another
// document's). A control that means the same on every form of a page has one text for all.
#include "resources/corvan/internal/help_text_tables.h"

#include "resources/corvan/search_dialog_table.h"

#include <initializer_list>

namespace {

// Gives the pop-up help text for one control on one criteria page of the search window, from a
// fixed table. Each row ties a text to a control id and to the templates on which that text holds.
// A look-up arrives with the template in use and a control id, turns the row's template ids into
// template addresses through FindSearchDialog, and returns the first text whose control and
// template both fit. The table is constant and the search keeps no state, so calls need no order
// and do not affect each other.
struct PageText {
    // The dialog ids on which the text holds; one match is enough. The list only points at its
    // elements, and they live as long as the table because the row is an aggregate filled in place
    // with braces. With a constructor that took the list as a parameter, the elements would be
    // gone once that row was built, and the look-up would read dead memory.
    std::initializer_list<UINT> templates;
    // Not a key by itself: the same control id stands in several rows when pages reuse it, so it
    // has to be read together with templates.
    int control;
    // A string literal, which lives as long as the program; the look-up hands out this very
    // pointer and the caller has nothing to free.
    const char* text;
};

// No template is listed twice for the same control constant, so the order of the rows does not
// decide which text is found. Keep it so when adding rows, because the first match wins and a
// second one would never show. Where a control means something else on another form it gets a row
// for each: IDC_TEXT_CUSTOM_LIST holds names to edit on the search form but a check list on an
// album's, so it has two rows with one template each. A control put on a further form needs that
// form's id added to its row, or it has no help there.
const PageText kPageTexts[] = {
    // Attributes, with and without folder patterns
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_NAMES,
        "The names of the files to find: patterns such as *.jpg or beach*, separated by "
        "semicolons. Left empty, every name is found. The list holds the names searched before." },
    { { IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_PATHS,
        "The folders the files of the albums must lie in: patterns such as */holidays/*, "
        "separated by semicolons. Left empty, any folder." },
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_LESS,
        "When checked, only files smaller than the number of kilobytes beside it are found." },
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_AT_MOST,
        "The size in kilobytes the files found stay below." },
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_MORE,
        "When checked, only files larger than the number of kilobytes beside it are found." },
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_AT_LEAST,
        "The size in kilobytes the files found are above." },
    { { IDD_SEARCH_ATTRIBUTES, IDD_SEARCH_ATTRIBUTES_PATHS }, IDC_ATTR_BETWEEN,
        "When checked, only files whose size lies between the two numbers are found." },

    // Text data: the search form's, an album's and another document's
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_FIND,
        "The words to look for in the fields checked below. The list holds the texts searched "
        "before." },
    { { IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_KEYWORD_LIST,
        "Lists the keywords of the album's pictures; the one you choose goes into the box." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_EXACT_PHRASE,
        "A field is found when it holds the whole text as it is typed, words in that order." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_ALL_WORDS,
        "A field is found when it holds every one of the words, in any order." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_ANY_WORD,
        "A field is found when it holds at least one of the words." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_EXACT_WORDS,
        "When checked, a word counts only when it stands whole: cat finds \"a cat\" but not "
        "\"bobcat\"." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_WITHOUT,
        "When checked, the search turns round: it finds the pictures whose fields do not hold the "
        "text." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_CASE,
        "When checked, capital and small letters must match as typed." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_NOT_EMPTY,
        "When checked, a field is found when it holds any text at all; the words are not used." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_KEYWORDS,
        "When checked, the pictures' keywords are searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_COMMENTS,
        "When checked, the pictures' comments are searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_URL,
        "When checked, the web address kept with each picture is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_SOUND,
        "When checked, the name of the sound file attached to each picture is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_LABEL,
        "When checked, the label shown under each thumbnail is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_NAME,
        "When checked, each item's name is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_VOLUME_LABEL,
        "When checked, the label of the disc each picture came from is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_VOLUME_ID,
        "When checked, the serial number of the disc each picture came from is searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_EXIF,
        "When checked, the camera's fields (Exif) checked in the list beside are searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_ALL_EXIF,
        "When checked, every camera field (Exif) is searched, whatever the list shows." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM, IDD_SEARCH_TEXT_OTHER }, IDC_TEXT_EXIF_LIST,
        "The camera's fields (Exif); the checked ones are searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_CUSTOM,
        "When checked, the albums' own fields named in the list below are searched." },
    { { IDD_SEARCH_TEXT_FORM, IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_ALL_CUSTOM,
        "When checked, every field of the albums' own is searched, whatever the list holds." },
    { { IDD_SEARCH_TEXT_FORM }, IDC_TEXT_CUSTOM_LIST,
        "The names of the albums' own fields to search. Click a selected name to change it." },
    { { IDD_SEARCH_TEXT_ALBUM }, IDC_TEXT_CUSTOM_LIST,
        "The album's own fields; the checked ones are searched." },
    { { IDD_SEARCH_TEXT_FORM }, IDC_ADD_NEW,
        "Adds a field name to the list and lets you type it." },
    { { IDD_SEARCH_TEXT_FORM }, IDC_LIST_DELETE, "Takes the selected field name off the list." },
    { { IDD_SEARCH_TEXT_FORM }, IDC_FROM_ALBUM,
        "Lists the fields of every album you have, to add those you check." },

    // Looks like
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_SAMPLE,
        "The picture the found pictures must look like. The list holds the pictures used "
        "before." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_BROWSE, "Chooses the sample picture from a folder." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_CLEAR, "Empties the sample: no picture is compared." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_PREVIEW,
        "The sample picture as it is compared. Double-click it to open it in a window of its "
        "own." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_SLIDER,
        "How close a picture must come to the sample: to the left only the same picture, to the "
        "right also pictures that merely look alike." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_CAREFUL,
        "When checked, the pictures are compared in more detail: fewer wrong finds, but the "
        "search takes longer." },
    { { IDD_SEARCH_LOOKS_LIKE }, IDC_LOOKS_FLIPPED,
        "When checked, a picture that is the sample's mirror image, left to right, is found too." },

    // Categories: the search form's names and an album's check list
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_CATEGORY_LIST,
        "The names of the categories to look for." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_ADD_NEW, "Adds a category name to the list." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_LIST_DELETE,
        "Takes the selected category name off the list." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_FROM_ALBUM,
        "Lists the categories of every album you have, to add those you check." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_CATEGORY_ALL,
        "A picture is found when it is in every category of the list." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_CATEGORY_ANY,
        "A picture is found when it is in one or more categories of the list." },
    { { IDD_SEARCH_CATEGORIES_FORM }, IDC_CATEGORY_WITHOUT,
        "When checked, the search turns round: it finds the pictures outside those categories." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_LIST,
        "The album's categories; the checked ones are looked for." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_CHECK_ALL,
        "Checks every category of the list." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_CLEAR_ALL,
        "Clears the check of every category of the list." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_ALL,
        "A picture is found when it is in every checked category." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_ANY,
        "A picture is found when it is in one or more of the checked categories." },
    { { IDD_SEARCH_CATEGORIES_ALBUM }, IDC_CATEGORY_WITHOUT,
        "When checked, the search turns round: it finds the pictures outside the checked "
        "categories." },
};

} // namespace

// The page is recognised by the address of its template, not by its contents. The caller must
// therefore pass the pointer that FindSearchDialog gives for the page; a copy of the template,
// even an equal one, finds no text. The result is null when the control has no row for that page,
// so callers must be ready for a control without help.
const char* FindSearchPageHelpText(const DLGTEMPLATE* dialogTemplate, int controlId)
{
    // The control id is compared first, which spares the template look-ups for rows that cannot
    // match. A row with the right control but the wrong page does not end the search. For
    // IDC_ADD_NEW on the categories form, the text data row comes first, its one template
    // IDD_SEARCH_TEXT_FORM has another address, and the loop goes on to the categories row, whose
    // text is returned.
    for (const PageText& row : kPageTexts)
        if (row.control == controlId)
            for (UINT id : row.templates)
                if (FindSearchDialog(id) == dialogTemplate)
                    return row.text;
    // Reached both for a control that is in no row and for one whose rows all belong to other
    // pages; the caller cannot tell the two apart.
    return nullptr;
}
