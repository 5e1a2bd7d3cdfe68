#include "core/ProgramGlobals.h"

HCriticalSection SymbolRecordsLock;
HCriticalSection PortTableLock;
HCriticalSection CorpEventInsertLock;
HCriticalSection GroupIdLock;
HCriticalSection TransStoreLock;
