// Loading Office Sync and calling it. The library is found through the file
// "OfficeSync Prefs" in the user's configuration folder, whose one line is the
// absolute path of the Office folder; the library in that folder is opened
// and its fifteen entry points resolved by name. Each wrapper passes its
// arguments to its entry point; one that was never resolved answers
// kOSyncNotLoadedErr.
#pragma once

#include "OfficeSync.h"

#include <cstdint>
#include <string>

constexpr int16_t kOSyncNoErr = 0;
constexpr int16_t kOSyncParamErr = -50;      // the prefs line is not an absolute path
constexpr int16_t kOSyncFileNotFoundErr = -43; // no prefs file, or no Office folder
constexpr int16_t kOSyncNotAFolderErr = -48;   // the Office folder is a file
constexpr int16_t kOSyncLibraryErr = -2804;    // the library cannot be opened
constexpr int16_t kOSyncNoSymbolErr = -2802;   // an entry point is missing
constexpr int32_t kOSyncNotLoadedErr = -2800;  // a wrapper called before its entry point was resolved

// The prefs file: $XDG_CONFIG_HOME/OfficeSync Prefs, else ~/.config/OfficeSync Prefs.
std::string OfficeSyncPrefsPath();
// 0 when the library is open and all fifteen entry points are resolved;
// else the first error.
int16_t LoadNecessaryLibs();

int32_t OfficeSync_Init(long a, long b, long c, long d, long e, long f);
int32_t OfficeSync_DeInit();
int32_t OfficeSync_GetIdentityList(char*** names, int32_t* count);
int32_t OfficeSync_Connect(const char* identityName);
int32_t OfficeSync_GetCurrentTime(uint64_t* time);
int32_t OfficeSync_Query(int16_t recordType, const OfficeSyncBlock* query, OfficeSyncBlock** reply, int32_t* count,
                         uint8_t flag);
int32_t OfficeSync_Update(int16_t recordType, int64_t recordID, const OfficeSyncBlock* record, uint64_t* value);
int32_t OfficeSync_GetRecord(int16_t recordType, int64_t recordID, OfficeSyncBlock** record);
int32_t OfficeSync_Add(int16_t recordType, const OfficeSyncBlock* record, uint64_t* value1, uint64_t* value2);
int32_t OfficeSync_DeleteRecord(int16_t recordType, int32_t recordID);
int32_t OfficeSync_GetCurrentIdentity(char** identityName);
int32_t OfficeSync_GetContactFieldNames(char*** names, int32_t* count);
int32_t OfficeSync_GetIdentityCreateDate(uint64_t* date);
int32_t OfficeSync_Disconnect();
int32_t OfficeSync_IsConnected();
