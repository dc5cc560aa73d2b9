// platform/imaging/kit_codes.h
//
// The imaging kit's numbers that leave the kit: result codes (1 success, 0 or negative
// failure; the image window shows their texts) and format codes. Format codes are stored with
// album items and in the format tables of the image-file layer, so no value here may change.
#pragma once

// --- Result codes ----------------------------------------------------------------------------
constexpr int KIT_SUCCESS = 1;
constexpr int KIT_FAILURE = 0;
constexpr int KIT_ERROR_NO_MEMORY = -1;
constexpr int KIT_ERROR_INV_BITMAP = -2;
constexpr int KIT_ERROR_FILE_SEEK = -4;
constexpr int KIT_ERROR_FILE_WRITE = -5;
constexpr int KIT_ERROR_FILE_GONE = -6;
constexpr int KIT_ERROR_FILE_READ = -7;
constexpr int KIT_ERROR_INV_FILENAME = -8;
constexpr int KIT_ERROR_FILE_FORMAT = -9; // "Invalid file format"
constexpr int KIT_ERROR_FILE_NOT_FOUND = -10;
constexpr int KIT_ERROR_INV_RANGE = -11; // invalid width/height
constexpr int KIT_ERROR_IMAGE_TYPE = -12; // format known, sub-type not supported
constexpr int KIT_ERROR_INV_PARAMETER = -13; // also: more palette entries asked than exist
constexpr int KIT_ERROR_FILE_OPEN = -14;
constexpr int KIT_ERROR_UNKNOWN_COMP = -15;
constexpr int KIT_ERROR_FEATURE_NOT_SUPPORTED = -16;
constexpr int KIT_ERROR_CRC_CHECK = -19;
constexpr int KIT_ERROR_QFACTOR = -21;
constexpr int KIT_ERROR_COMPRESSED_FORMAT = -23;
constexpr int KIT_ERROR_BITS_PER_PIXEL = -27;
constexpr int KIT_ERROR_USER_ABORT = -29; // a load callback stopped the load
constexpr int KIT_ERROR_NO_STAMP = -65;
constexpr int KIT_ERROR_PREMATURE_EOF = -73;
constexpr int KIT_ERROR_BAD_TIFF_TAG = -140;
constexpr int KIT_ERROR_STAMP_CORRUPT = -142;
constexpr int KIT_ERROR_IMAGE_EMPTY = -144;
constexpr int KIT_ERROR_PAGE_NOT_FOUND = -310;
constexpr int KIT_ERROR_DELETE_LAST_PAGE = -311;

// --- Format codes ----------------------------------------------------------------------------
// Read and written by the kit: BMP, JPEG (JFIF and Exif), TIFF, PNG, PCX, TGA, ICO/CUR and
// PNM. Every other code is known (information and loads answer KIT_ERROR_FILE_FORMAT).
constexpr int KIT_FMT_PCX = 1;
constexpr int KIT_FMT_GIF = 2;
constexpr int KIT_FMT_TIF = 3; // no compression, RGB
constexpr int KIT_FMT_TGA = 4;
constexpr int KIT_FMT_CMP = 5;
constexpr int KIT_FMT_BMP = 6; // Windows bitmap, uncompressed
constexpr int KIT_FMT_JFIF = 10; // YUV 4:4:4 or grey
constexpr int KIT_FMT_JTIF = 11;
constexpr int KIT_FMT_OS2 = 14;
constexpr int KIT_FMT_WMF = 15;
constexpr int KIT_FMT_EPS = 16;
constexpr int KIT_FMT_TIFLZW = 17;
constexpr int KIT_FMT_LEAD = 20;
constexpr int KIT_FMT_JFIF_411 = 21; // YUV 4:2:0
constexpr int KIT_FMT_JTIF_411 = 22;
constexpr int KIT_FMT_JFIF_422 = 23;
constexpr int KIT_FMT_JTIF_422 = 24;
constexpr int KIT_FMT_CCITT = 25;
constexpr int KIT_FMT_LEAD1BIT = 26;
constexpr int KIT_FMT_CCITT_GROUP3_1DIM = 27;
constexpr int KIT_FMT_CCITT_GROUP3_2DIM = 28;
constexpr int KIT_FMT_CCITT_GROUP4 = 29;
constexpr int KIT_FMT_LEAD_LOSSLESS = 30;
constexpr int KIT_FMT_LEAD1BIT_OLD = 31;
constexpr int KIT_FMT_CALS = 50;
constexpr int KIT_FMT_MAC = 51;
constexpr int KIT_FMT_IMG = 52;
constexpr int KIT_FMT_MSP = 53;
constexpr int KIT_FMT_WPG = 54;
constexpr int KIT_FMT_RAS = 55;
constexpr int KIT_FMT_PCT = 56;
constexpr int KIT_FMT_PCD = 57;
constexpr int KIT_FMT_AVI = 59;
constexpr int KIT_FMT_CGM = 62;
constexpr int KIT_FMT_EPS_TIFF = 63;
constexpr int KIT_FMT_EPS_WMF = 64;
constexpr int KIT_FMT_LEAD_LOSSLESS_CMP = 65;
constexpr int KIT_FMT_FAX_G3_1D = 66;
constexpr int KIT_FMT_FAX_G3_2D = 67;
constexpr int KIT_FMT_FAX_G4 = 68;
constexpr int KIT_FMT_WFX_G3_1D = 69;
constexpr int KIT_FMT_WFX_G4 = 70;
constexpr int KIT_FMT_ICA_G3_1D = 71;
constexpr int KIT_FMT_ICA_G3_2D = 72;
constexpr int KIT_FMT_ICA_G4 = 73;
constexpr int KIT_FMT_OS2_2 = 74;
constexpr int KIT_FMT_PNG = 75;
constexpr int KIT_FMT_PSD = 76;
constexpr int KIT_FMT_RAWICA_G3_1D = 77;
constexpr int KIT_FMT_RAWICA_G3_2D = 78;
constexpr int KIT_FMT_RAWICA_G4 = 79;
constexpr int KIT_FMT_FPX = 80;
constexpr int KIT_FMT_FPX_SINGLE_COLOR = 81;
constexpr int KIT_FMT_FPX_JPEG = 82;
constexpr int KIT_FMT_FPX_JPEG_QFACTOR = 83;
constexpr int KIT_FMT_BMP_RLE = 84;
constexpr int KIT_FMT_TIF_CMYK = 85;
constexpr int KIT_FMT_TIFLZW_CMYK = 86;
constexpr int KIT_FMT_TIF_PACK = 87;
constexpr int KIT_FMT_TIF_PACK_CMYK = 88;
constexpr int KIT_FMT_DICOM_GRAY = 89;
constexpr int KIT_FMT_DICOM_COLOR = 90;
constexpr int KIT_FMT_WIN_ICO = 91;
constexpr int KIT_FMT_WIN_CUR = 92;
constexpr int KIT_FMT_TIF_YCC = 93;
constexpr int KIT_FMT_TIFLZW_YCC = 94;
constexpr int KIT_FMT_TIF_PACK_YCC = 95;
constexpr int KIT_FMT_EXIF = 96; // Exif file holding an uncompressed RGB TIFF image
constexpr int KIT_FMT_EXIF_YCC = 97;
constexpr int KIT_FMT_EXIF_JPEG = 98; // Exif JPEG, 4:2:2 (and 4:4:4 or grey)
constexpr int KIT_FMT_AWD = 99;
constexpr int KIT_FMT_EXIF_JPEG_411 = 101; // Exif JPEG, 4:2:0
constexpr int KIT_FMT_EMF = 116;
// The product's own codes from 8192 on; the kit reads PNM files and reports this one.
constexpr int KIT_FMT_PNM = 8207;
constexpr int KIT_FMT_HEIF = 8211;
constexpr int KIT_FMT_AVIF = 8212;
constexpr int KIT_FMT_WEBP = 8213; // lossy
constexpr int KIT_FMT_WEBP_LOSSLESS = 8214;
constexpr int KIT_FMT_JXL = 8215;
