#include "core/HCriticalSection.h"
