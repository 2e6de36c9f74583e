/* The Office Sync library as the contact agent sees it: the fifteen entry
 * points, looked up by name at run time, never linked. Every entry point
 * answers an int32_t result, 0 for success. A block is a size followed by
 * its bytes, made in one malloc; a block or string handed out is the
 * receiver's to free(). Strings are NUL-terminated UTF-8. */
#ifndef OFFICESYNC_H
#define OFFICESYNC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OfficeSyncBlock {
    uint32_t size;
    __extension__ unsigned char bytes[]; /* size bytes follow */
} OfficeSyncBlock;

/* Record types of Query, GetRecord, Update, Add and DeleteRecord. */
enum { kOfficeSyncCategoryRecord = 1, kOfficeSyncContactRecord = 2 };

typedef int32_t (*OfficeSync_InitProc)(long, long, long, long, long, long);
typedef int32_t (*OfficeSync_DeInitProc)(void);
typedef int32_t (*OfficeSync_GetIdentityListProc)(char*** names, int32_t* count);
typedef int32_t (*OfficeSync_ConnectProc)(const char* identityName);
typedef int32_t (*OfficeSync_GetCurrentTimeProc)(uint64_t* time);
typedef int32_t (*OfficeSync_QueryProc)(int16_t recordType, const OfficeSyncBlock* query, OfficeSyncBlock** reply,
                                        int32_t* count, uint8_t flag);
typedef int32_t (*OfficeSync_UpdateProc)(int16_t recordType, int64_t recordID, const OfficeSyncBlock* record,
                                         uint64_t* value);
typedef int32_t (*OfficeSync_GetRecordProc)(int16_t recordType, int64_t recordID, OfficeSyncBlock** record);
typedef int32_t (*OfficeSync_AddProc)(int16_t recordType, const OfficeSyncBlock* record, uint64_t* value1,
                                      uint64_t* value2);
typedef int32_t (*OfficeSync_DeleteRecordProc)(int16_t recordType, int32_t recordID);
typedef int32_t (*OfficeSync_GetCurrentIdentityProc)(char** identityName);
typedef int32_t (*OfficeSync_GetContactFieldNamesProc)(char*** names, int32_t* count);
typedef int32_t (*OfficeSync_GetIdentityCreateDateProc)(uint64_t* date);
typedef int32_t (*OfficeSync_DisconnectProc)(void);
typedef int32_t (*OfficeSync_IsConnectedProc)(void);

#ifdef __cplusplus
}
#endif

#endif
