// batch/internal/batch_texts.h
//
// The texts the batch steps write into the run's log and messages (the library's string
// table numbers beside them, for the day the table carries them).
#pragma once

namespace batch_text {
inline constexpr const char* kFilesProcessed = "Files processed %lu, errors: %lu."; // 59589
inline constexpr const char* kFatalError = "Fatal error - processing stopped."; // 59590
inline constexpr const char* kStoppedByUser = "Stopped by user."; // 59591
inline constexpr const char* kReading = "Reading - "; // 59596
inline constexpr const char* kError = " - error."; // 59598
inline constexpr const char* kConvertFrom = "Convert from "; // 59599
inline constexpr const char* kTo = " to "; // 59600
inline constexpr const char* kSuccess = " - success."; // 59601
inline constexpr const char* kCompleted = "Completed successfully."; // 59603
// A run that ended but failed on some files, or had none to process, says so.
inline constexpr const char* kCompletedWithErrors = "Completed with errors.";
inline constexpr const char* kNothingProcessed = "No file was processed.";
inline constexpr const char* kNothingWritten = "Completed with errors: no file was written.";
inline constexpr const char* kCannotWriteDestination = "The destination folder cannot be written: ";
// "View log..." when the desktop has no program for text files, or the log is gone.
inline constexpr const char* kNoLogViewer
    = "No program to show the log was found. The log is the text file\n";
inline constexpr const char* kLogMissing = "The log file was not found:\n";
inline constexpr const char* kAlreadyExists = "File \"%1\" already exists"; // 59607
inline constexpr const char* kNameChanged = "File name \"%1\" changed to \"%2\""; // 59646
inline constexpr const char* kCopying = "Copying "; // 59653
inline constexpr const char* kMoving = "Moving "; // 59654
inline constexpr const char* kRenaming = "Renaming "; // 59655
inline constexpr const char* kFileTo = "file %1 to %2 "; // 59656
inline constexpr const char* kStartedAt = "Started at: "; // 59696
inline constexpr const char* kFinishedAt = "Finished at: "; // 59697
inline constexpr const char* kApplying = " applying: "; // 59740
inline constexpr const char* kSkippedByUser = "File \"%1\" is skipped by user."; // 59856
inline constexpr const char* kInsertDisk
    = "Insert disk into the drive %1:\n\nSerial Number: %2\nVolume Label: %3"; // 59861
inline constexpr const char* kAddingPage = "Adding page from file "; // 59878
inline constexpr const char* kCommandExited = "' exited with code 0x%08lx"; // 59991
inline constexpr const char* kCannotStart = "Cannot start command '%1', error: %2"; // 59992
inline constexpr const char* kCommand = "Command '"; // 59993
inline constexpr const char* kSpecifyDestination = "Please, specify destination folder!"; // 59594
inline constexpr const char* kLineEnd = "\r\n";
} // namespace batch_text

#include "core/string_resources.h"

namespace batch_text {
// A message with its %1 (and %2) filled in.
inline CString Inserted(LPCTSTR pattern, LPCTSTR first, LPCTSTR second = nullptr)
{
    const char* inserts[] = { first, second };
    return FormatMessageText(pattern, inserts, second ? 2 : 1);
}

// " - error." and the line saying the target exists, each ending its line.
inline CString ErrorTargetExists(LPCTSTR target)
{
    return CString(kError) + kLineEnd + Inserted(kAlreadyExists, target) + kLineEnd;
}
} // namespace batch_text
