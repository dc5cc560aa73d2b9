// resources/corvan/batch_dialogs.h
//
// The dialog templates of the batch wizards: the wizard's function page and scenario editor
// page, the settings dialogs of the built-in steps (children of those pages), the available
// functions and scenario name dialogs, and the result of a run. Control ids are the ones the
// dialogs' code and tests name.
#pragma once

#include "platform/win32/user/user.h"

enum : UINT {
    IDD_BATCH_FUNCTION_PAGE = 464,
    IDD_BATCH_TWAIN_OPTIONS = 537,
    IDD_BATCH_RESIZE = 453,
    // Thumbnail size.
    IDC_RESIZE_HQ = 1465,
    IDC_RESIZE_HEIGHT = 1506,
    IDC_RESIZE_HEIGHT_SPIN = 1508,
    IDC_RESIZE_WIDTH = 1505,
    IDC_RESIZE_WIDTH_SPIN = 1507,
    IDC_RESIZE_FIT = 1514,
    IDC_RESIZE_BY_WIDTH = 1515,
    IDC_RESIZE_BY_HEIGHT = 1516,
    IDC_RESIZE_KEEP_ASPECT = 1519,
    IDC_RESIZE_GROW = 1521,
    IDC_RESIZE_FILL = 1522,
    IDC_RESIZE_COLOR = 1523,
    IDC_RESIZE_APPEARANCE = 1525,
    IDC_RESIZE_SIZE_GROUP = 1513,
    IDC_RESIZE_WIDTH_LABEL = 1123,
    IDC_RESIZE_HEIGHT_LABEL = 1124,
    IDD_BATCH_THUMB_EXPORT = 534,
    IDD_BATCH_MULTIPAGE_OUTPUT = 672,
    // TWAIN options.
    IDC_TWAINOPT_UI = 2162,
    IDC_TWAINOPT_STATUS = 2166,
    IDC_TWAINOPT_NATIVE = 2163,
    IDC_TWAINOPT_KEEP_OPEN = 2164,
    IDC_TWAINOPT_MEMORY = 2165,
    IDC_TWAINOPT_ADVANCED = 1496,
    // Thumbnail export type.
    IDC_THUMBEXPORT_CACHED = 1502,
    IDC_THUMBEXPORT_CUSTOM = 1504,
    // Multi-page output.
    IDC_MULTIPAGE_FILE = 1382,
    IDC_MULTIPAGE_BROWSE = 1014,
    IDC_MULTIPAGE_OVERWRITE = 1647,
    IDC_MULTIPAGE_ADD = 2528,
    IDC_MULTIPAGE_STOP = 2529,
    IDD_BATCH_EDITOR_PAGE = 469,
    IDD_BATCH_RESULT = 450,
    IDD_BATCH_GENERAL = 536,
    IDD_BATCH_DEST_FOLDER = 447,
    IDD_BATCH_SAVE_FORMAT = 448,
    IDD_BATCH_OUTPUT_NAME = 535,
    IDD_BATCH_NAME_PREFIX = 538,
    IDD_BATCH_NAME_RENUMBER = 539,
    IDD_BATCH_NAME_REPLACE = 540,
    IDD_BATCH_FILE_OPERATION = 543,
    IDD_BATCH_NO_SETTINGS = 583,
    IDD_BATCH_COMMAND = 764,
    IDD_BATCH_FUNCTIONS = 470,
    IDD_BATCH_LOAD_SCENARIO = 471,
    IDD_BATCH_SAVE_SCENARIO = 517,
    IDD_BATCH_SCENARIO_MANAGER = 723,
};

// The small pictures of the scenario trees (the editor's and its dialogs'), by index in the
// strip of bitmap 531.
enum : int {
    kScenarioImageScenario = 0,
    kScenarioImageProfile = 1,
    kScenarioImageFunction = 2,
    kScenarioImageEveryImage = 3,
    kScenarioImageAllImages = 4,
    kScenarioImageResults = 5,
    kScenarioImageImageCategory = 6,
    kScenarioImageFileCategory = 7,
    kScenarioImageCount = 8,
};
constexpr int kScenarioImageSide = 16;
// The strip: kScenarioImageCount pictures side by side, 0x00RRGGBB, magenta where nothing is
// drawn.
const DWORD* ScenarioTreePicturePixels();
constexpr DWORD kScenarioPictureTransparent = 0x00FF00FF;

enum : WORD {
    // Function page: the header picture's frame.
    IDC_BATCH_HEADER = 1306,
    // Result.
    IDC_RESULT_PROCESSED = 1488,
    IDC_RESULT_ERRORS = 1493,
    IDC_RESULT_LOG = 1491,
    IDC_RESULT_MESSAGE = 1489,
    IDC_RESULT_VIEW_LOG = 1492,
    IDC_RESULT_LOG_LABEL = 1567,
    // General.
    IDC_GENERAL_SOURCE = 2020,
    IDC_GENERAL_ALL = 1271,
    IDC_GENERAL_FILTERED = 1270,
    IDC_GENERAL_SELECTED = 1200,
    IDC_GENERAL_SUBFOLDERS = 1141,
    IDC_GENERAL_FILTER_LABEL = 2758,
    IDC_GENERAL_FILTER = 2759,
    IDC_GENERAL_LOG = 1484,
    IDC_GENERAL_LOG_LABEL = 1487,
    IDC_GENERAL_LOG_NAME = 1485,
    IDC_GENERAL_LOG_BROWSE = 1136,
    IDC_GENERAL_PROFILE_LABEL = 1186,
    IDC_GENERAL_PROFILE = 1187,
    IDC_GENERAL_PROFILE_ADD = 1017,
    IDC_GENERAL_PROFILE_SAVE = 1252,
    IDC_GENERAL_PROFILE_DELETE = 1018,
    IDC_GENERAL_LOAD_LAST = 2106,
    // Destination folder.
    IDC_DEST_FOLDER = 1495,
    IDC_DEST_BROWSE = 1014,
    IDC_DEST_RETAIN = 2277,
    IDC_DEST_WARN = 1646,
    IDC_DEST_OVERWRITE = 1647,
    IDC_DEST_NEW_NAME = 1648,
    IDC_DEST_BOOKMARK = 2847,
    IDC_DEST_VALUES_LABEL = 2733,
    IDC_DEST_VALUES = 2730,
    // Save format.
    IDC_FORMAT_GROUP = 1481,
    IDC_FORMAT_SUBFORMAT = 1285,
    IDC_FORMAT_DEPTH = 1286,
    IDC_FORMAT_QUALITY_SLIDER = 1287,
    IDC_FORMAT_QUALITY = 1045,
    IDC_FORMAT_QUALITY_SPIN = 1289,
    IDC_FORMAT_PALETTE = 1292,
    IDC_FORMAT_DITHERING = 1294,
    IDC_FORMAT_PROGRESSIVE = 1296,
    IDC_FORMAT_STAMP = 1299,
    IDC_FORMAT_MULTIPAGE = 2531,
    // Output name and its three children.
    IDC_NAME_PREFIX_SUFFIX = 1782,
    IDC_NAME_RENUMBER = 1783,
    IDC_NAME_REPLACE = 1784,
    IDC_NAME_SAMPLE = 1803,
    IDC_NAME_RESULT = 1804,
    IDC_NAME_TEST = 1802,
    IDC_NAME_PREFIX = 1497,
    IDC_NAME_SUFFIX = 1517,
    IDC_NAME_FILENAME_LABEL = 1789,
    IDC_NAME_ROOT_LABEL = 1790,
    IDC_NAME_ROOT = 1791,
    IDC_NAME_LENGTH_LABEL = 1792,
    IDC_NAME_LENGTH = 1793,
    IDC_NAME_LENGTH_SPIN = 1795,
    IDC_NAME_ZEROES = 1806,
    IDC_NAME_SWAP = 1659,
    IDC_NAME_START = 1807,
    IDC_NAME_WILDCARD = 1798,
    IDC_NAME_REPLACEMENT = 1800,
    IDC_NAME_DATE = 1801,
    // File operation.
    IDC_FILEOP_COPY = 1820,
    IDC_FILEOP_MOVE = 1821,
    IDC_FILEOP_OVERWRITE = 1819,
    // External command.
    IDC_COMMAND_PROGRAM = 2875,
    IDC_COMMAND_BROWSE = 1014,
    IDC_COMMAND_INPUT = 2652,
    IDC_COMMAND_OUTPUT = 2653,
    IDC_COMMAND_PAGE = 2876,
    // Scenario editor page.
    IDC_EDITOR_TREE = 1611,
    IDC_EDITOR_ADD = 1017,
    IDC_EDITOR_DELETE = 1018,
    IDC_EDITOR_UP = 1084,
    IDC_EDITOR_DOWN = 1085,
    IDC_EDITOR_NEW = 2103,
    IDC_EDITOR_MANAGE = 2104,
    IDC_EDITOR_LOAD = 1014,
    IDC_EDITOR_SAVE = 1252,
    IDC_EDITOR_NAME = 1010,
    IDC_EDITOR_PROFILE = 2105,
    IDC_EDITOR_PROPERTY = 1609,
    IDC_EDITOR_NOT_SELECTED = 1610,
    IDC_EDITOR_TABS = 1822,
    // Available functions: the tree of groups, categories and functions, and the description
    // of the selected one.
    IDC_FUNCTIONS_TREE = 1615,
    IDC_FUNCTIONS_DESCRIPTION = 1720,
    // Load scenario and the scenario manager: the tree of scenarios and profiles.
    IDC_SCENARIOS_TREE = 1627,
    IDC_SCENARIOS_IMPORT = 2688,
    IDC_SCENARIOS_EXPORT = 2689,
    IDC_SCENARIOS_DELETE = 2691,
    // Save scenario: the stored scenarios with their profiles, new items named in place.
    IDC_SAVE_TREE = 1628,
    IDC_SAVE_NEW_SCENARIO = 1019,
    IDC_SAVE_NEW_PROFILE = 1017,
    IDC_SAVE_DELETE = 1018,
};

// The template of dialog id, or null.
const DLGTEMPLATE* FindBatchDialog(UINT id);
