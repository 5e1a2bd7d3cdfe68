#pragma once
// The report criteria live with the application state, which holds the
// current ones; their Load and Save are defined with the screen models.
#include "core/AppState.h"
