#pragma once
#include "core/HCriticalSection.h"

// Program-wide locks, made before the program starts and shared by the
// stores that serialise their work across threads.

// The symbol store's batch inserts and updates.
extern HCriticalSection SymbolRecordsLock;
// Additions to the broker-position table.
extern HCriticalSection PortTableLock;
// Inserts of corporate-action rows coming from synchronisation.
extern HCriticalSection CorpEventInsertLock;
// The group store's last-group-id counter.
extern HCriticalSection GroupIdLock;
// The transaction store's inserts, lock updates and reads of the highest and
// of the last inserted transaction identifier.
extern HCriticalSection TransStoreLock;
